#!/usr/bin/env bash
# certlist-parallel --ct-log across machines: a made-up log (make_ct_log, 3,000 entries, a
# precertificate every fourth, a partial data tile at its right edge) served on 127.0.0.1 by the
# tests' HTTP server with gzip on its data tiles, listed in shards of one or two data tiles by
# jobs on two machines reached over ssh (sshds this test starts, as tests/parallel/
# loopback_sshd.sh sets them up), each gathering its own entries. The outcome must equal one
# certlist run on the same entries gathered by certlist-gather: the whole log over the two
# logins (the checkpoint it was verified against saved after it), a range whose ends fall inside
# tiles over this machine and one login, and a certificate that certlist refuses (a stand-in
# certlist damages it, in both runs alike), named by its log entry, no checkpoint saved. Kept shards resume: the same command again fetches nothing, and a shard whose verdict
# is gone fetches only its own data tiles. A data tile changed by one octet, in a mirror folder,
# ends the run with status 1 and certlist-gather's message; with the second to-list step failing
# after it, the work folders on the machines are removed all the same. A log that cannot be
# read within the patience (certlist-gather's status 3, from a stand-in) is tried again and
# lists; one that stays so ends the run naming it; --ct-patience reaches every gatherer. The
# same log answered as an RFC 6962 log by a second server lists the same over both logins. A
# signed checkpoint claiming 2^62 entries, or 2^40 with no tiles behind them, is refused before
# a shard is planned. The runner's own refusals (a range beyond the tree, another log's key,
# options that do not go together) come before any job.
#
#   tests/parallel/ct_log_listing_test.sh BUILD_DIR MAKE_CT_LOG
#
# Skipped (77) where there is no sshd or it does not start.
set -euo pipefail

if (($# != 2)); then
  echo "usage: $0 BUILD_DIR MAKE_CT_LOG" >&2
  exit 64
fi
# shellcheck source=tests/parallel/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
programs_under_test "$1"
make_ct_log=$2
gatherer=$build/certlist-gather
[[ -x $gatherer ]] || give_up "$gatherer is not built"
[[ -x $make_ct_log ]] || give_up "$make_ct_log is not built"
command -v python3 >/dev/null || give_up "python3 not installed: the log's HTTP server needs it"
broken_bundle=$root/tests/parallel/broken-bundle.pl

# shellcheck source=tests/parallel/loopback_sshd.sh
source "$(dirname "${BASH_SOURCE[0]}")/loopback_sshd.sh"
# A short path: the ssh connection's socket lies in it.
make_scratch /tmp
loopback_machines "$scratch"
# Two machines, each with its home and its log of the commands it ran; started before the HTTP
# server, so that neither holds the server's standard input open.
start_first_sshd
second_home=$tmp/second-home
mkdir "$second_home"
start_sshd second "$second_home" "$tmp/second-commands.log" || give_up "a second sshd does not start"
second_login=$sshd_login

# --- The log and its server --------------------------------------------------------------------

made=$tmp/made
# Entry 1001's certificate on its own, for the stand-in that damages it.
# Beside it, checkpoints signed for trees of 2^62 and 2^40 entries, with the same root.
"$make_ct_log" "$made" --entries 3000 --slice 1001-1001 --claimed-size 4611686018427387904 \
  --claimed-size 1099511627776 >/dev/null || give_up "make_ct_log failed"
target=$made/expected-1001-1001.der
key=$(<"$made/key.b64")
"$make_ct_log" "$tmp/other" --entries 1 >/dev/null || give_up "make_ct_log failed"
other_key=$(<"$tmp/other/key.b64")

# The tests' HTTP server, started one way for every server of the test, so that none holds
# another's standard input open and each ends when the test does.
# shellcheck source=tests/support/http_server.sh
source "$root/tests/support/http_server.sh"
start_server "$tmp/server" --root "$made/log" --gzip-under /tile/data/ \
  --request-log "$tmp/requests" --max-seconds 1200
url=http://127.0.0.1:${ports[$tmp/server]}/

# one_gathered_run PREFIX ENTRIES: certlist-gather of ENTRIES (FIRST-LAST, or "all"), then one
# certlist run over them, the outcome to match.
one_gathered_run() {
  local prefix=$1 range=()
  [[ $2 == all ]] || range=(--entries "$2")
  "$gatherer" --ct-log "$url" --ct-key "$key" "${range[@]}" -o "$prefix.der" ||
    give_up "certlist-gather of entries $2 failed"
  one_run "$prefix.der" "$prefix"
}

# --- Cases -------------------------------------------------------------------------------------

in_case() {
  case_label=$1
  case_failures=$failures
}
case_done() {
  if ((failures == case_failures)); then
    echo "ok: $case_label${1:+ ($1)} (at ${SECONDS} s)"
  else
    echo "  in: $case_label; the runner's standard error:"
    head -n 20 "$tmp/got.err" | sed 's/^/    /'
  fi
}

# run_remote ARGUMENT...: the runner with this machine's own home and temporary folder, its
# outcome in $tmp/got.*.
run_remote() {
  HOME=$local_home TMPDIR=$local_tmp outcome "$tmp/got" timeout 300 "$@" </dev/null
}

# log_jobs LOG: how many log shards the machine whose commands LOG holds gathered and listed.
log_jobs() { remote_commands "$1" | grep -c 'certlist-shards.* log-job [0-9.]* ' || true; }

# expect_nothing_left: nothing in the machines' homes and temporary folders but what GNU
# parallel keeps of each machine in the home here, as for any of its users; then both are
# emptied for the next case.
expect_nothing_left() {
  local left
  checks=$((checks + 1))
  left=$(find "$remote_home" "$second_home" "$remote_tmp" "$local_tmp" -mindepth 1 | head -n 5)
  [[ -z $left ]] || fail "$case_label: left behind on a machine: $(echo "$left" | tr '\n' ' ')"
  left=$(find "$local_home" -mindepth 1 ! -path "$local_home/.parallel" \
    ! -path "$local_home/.parallel/tmp" ! -path "$local_home/.parallel/tmp/sshlogin" \
    ! -path "$local_home/.parallel/tmp/sshlogin/*" | head -n 5)
  [[ -z $left ]] || fail "$case_label: left behind here: $(echo "$left" | tr '\n' ' ')"
  rm -rf "${remote_home:?}"/* "${remote_home:?}"/.[!.]* "${second_home:?}"/* \
    "${second_home:?}"/.[!.]* "${remote_tmp:?}"/* "${local_tmp:?}"/*
}

in_case "the whole log, shards of 1 data tile, over two ssh logins"
one_gathered_run "$tmp/whole" all
[[ $(<"$tmp/whole.status") == 0 ]] ||
  give_up "the made-up log does not list: $(first_line "$tmp/whole.err")"
: >"$tmp/commands.log"
: >"$tmp/second-commands.log"
run_remote "$runner" --ct-log "$url" --ct-key "$key" --shard-tiles 1 --jobs 1 \
  --sshlogin "$ssh_login" --sshlogin "$second_login" --ct-save-checkpoint "$tmp/saved"
expect_same "$case_label" "$tmp/whole" "$tmp/got"
checks=$((checks + 1))
cmp -s "$made/log/checkpoint" "$tmp/saved" || fail "$case_label: the saved checkpoint is not the log's"
first_jobs=$(log_jobs "$tmp/commands.log")
second_jobs=$(log_jobs "$tmp/second-commands.log")
checks=$((checks + 1))
# 3,000 entries: 11 full data tiles and a partial one, each a shard of its own.
((first_jobs > 0 && second_jobs > 0 && first_jobs + second_jobs >= 12)) ||
  fail "$case_label: $first_jobs and $second_jobs jobs on the two machines, want 12 over both"
expect_nothing_left
case_done "$first_jobs and $second_jobs jobs"

# The same log answered as an RFC 6962 log (get-sth, get-entries under a cap of 100, the proofs)
# by a second server: its get-sth answer pinned, and each job on either machine fetching its own
# range and its two audit paths.
in_case "the same log as an RFC 6962 log, over two ssh logins"
start_server "$tmp/api" --root "$made" --rfc6962 /log --rfc6962-cap 100
api_url=http://127.0.0.1:${ports[$tmp/api]}/log/
printf '%s' "$(python3 "$root/tests/support/rfc6962_answers.py" sth "$made/log/checkpoint")" \
  >"$tmp/sth.json"
: >"$tmp/commands.log"
: >"$tmp/second-commands.log"
run_remote "$runner" --ct-log "$api_url" --ct-api rfc6962 --ct-key "$key" --shard-tiles 2 \
  --jobs 1 --sshlogin "$ssh_login" --sshlogin "$second_login" --ct-save-checkpoint "$tmp/saved"
expect_same "$case_label" "$tmp/whole" "$tmp/got"
checks=$((checks + 1))
cmp -s "$tmp/sth.json" "$tmp/saved" || fail "$case_label: the saved tree head is not the log's get-sth"
first_jobs=$(log_jobs "$tmp/commands.log")
second_jobs=$(log_jobs "$tmp/second-commands.log")
checks=$((checks + 1))
# 3,000 entries in shards of 512: 6 shards over both machines.
((first_jobs > 0 && second_jobs > 0 && first_jobs + second_jobs >= 6)) ||
  fail "$case_label: $first_jobs and $second_jobs jobs on the two machines, want 6 over both"
checks=$((checks + 1))
grep -q '/log/ct/v1/get-entries?start=' "$tmp/api.requests" ||
  fail "$case_label: no get-entries was asked of the RFC 6962 log"
expect_nothing_left
case_done "$first_jobs and $second_jobs jobs"

in_case "entries 300-1800, shards of 2 data tiles, this machine and one ssh login"
one_gathered_run "$tmp/range" 300-1800
run_remote "$runner" --ct-log "$url" --ct-key "$key" --entries 300-1800 --shard-tiles 2 \
  --sshlogin : --sshlogin "$ssh_login"
expect_same "$case_label" "$tmp/range" "$tmp/got"
expect_nothing_left
case_done

# Kept shards: the same command again lists from the verdicts held, without a request to the
# log, not even for its checkpoint; a shard whose verdict is gone is gathered again, and only
# its data tiles are fetched.
in_case "kept shards, the same command again"
kept=$tmp/kept
keep_run() {
  run_remote "$runner" --ct-log "$url" --ct-key "$key" --shard-tiles 2 --keep-shards "$kept" \
    --sshlogin "$ssh_login" "$@"
}
keep_run
expect_same "$case_label, first run" "$tmp/whole" "$tmp/got"
: >"$tmp/requests"
keep_run
expect_same "$case_label" "$tmp/whole" "$tmp/got"
checks=$((checks + 1))
[[ ! -s $tmp/requests ]] ||
  fail "$case_label: the log was asked for $(wc -l <"$tmp/requests") files, first $(head -n 1 "$tmp/requests")"
case_done
in_case "kept shards, one verdict gone"
rm -r "$kept/results/000000000002.run"
keep_run
expect_same "$case_label" "$tmp/whole" "$tmp/got"
# Shard 2 holds entries 1024-1535: data tiles 4 and 5.
data_tiles=$(grep -o 'tile/data/[^ ]*' "$tmp/requests" | sort -u | tr '\n' ' ')
checks=$((checks + 1))
[[ $data_tiles == "tile/data/004 tile/data/005 " ]] ||
  fail "$case_label: data tiles fetched: $data_tiles; want tile/data/004 and 005 only"
checks=$((checks + 1))
! grep -q 'checkpoint' "$tmp/requests" || fail "$case_label: the checkpoint was fetched again"
expect_nothing_left
case_done
in_case "kept shards, another range asked of them"
keep_run --entries 0-99
expect_refused "$case_label" "$tmp/got" \
  "certlist-parallel: $kept holds the listing of entries 0-2999 in shards of 2 tiles: ask for the same, or remove it"
case_done

# A certificate certlist refuses: a stand-in certlist beside copies of the runner, its helper
# and the gatherer, which damages entry 1001's certificate (the validity time of broken-
# bundle.pl) wherever its shard holds it, then runs certlist. One run over the whole log with
# the same damage gives the report; the runner's names the entry, where one certlist run over
# shard 1 (entries 512-1023) with the damage names the certificate.
in_case "a certificate certlist refuses, named by its log entry"
perl "$broken_bundle" validity 0 "$target" "$tmp/damaged.der"
cat >"$tmp/damage.pl" <<'EOF'
# damage.pl TARGET DAMAGED FILE: the first TARGET in FILE replaced by DAMAGED, in place.
use strict;
use warnings;
my ($target, $damaged, $file) = map {
  open(my $fh, '<:raw', $_) or die "$_: $!\n";
  local $/;
  my $octets = <$fh>;
  $octets
} @ARGV[0, 1];
open(my $in, '<:raw', $ARGV[2]) or die "$ARGV[2]: $!\n";
my $octets = do { local $/; <$in> };
close $in;
my $at = index($octets, $target);
exit 0 if $at < 0;
substr($octets, $at, length $target) = $damaged;
open(my $out, '>:raw', $ARGV[2]) or die "$ARGV[2]: $!\n";
print $out $octets;
close $out or die "$ARGV[2]: $!\n";
EOF
stand_in "$tmp/damaging" <<EOF
#!/bin/sh
perl "$tmp/damage.pl" "$target" "$tmp/damaged.der" cert.der &&
  exec "$certlist"
EOF
cp "$gatherer" "$tmp/damaging/"
cp "$tmp/whole.der" "$tmp/whole-damaged.der"
perl "$tmp/damage.pl" "$target" "$tmp/damaged.der" "$tmp/whole-damaged.der"
one_run "$tmp/whole-damaged.der" "$tmp/damaged-whole"
"$gatherer" --ct-log "$url" --ct-key "$key" --entries 512-1023 -o "$tmp/shard1.der"
perl "$tmp/damage.pl" "$target" "$tmp/damaged.der" "$tmp/shard1.der"
one_run "$tmp/shard1.der" "$tmp/damaged-shard"
[[ $(<"$tmp/damaged-whole.status") == 2 ]] ||
  give_up "$case_label: the damaged certificate lists: $(first_line "$tmp/damaged-whole.err")"
[[ $(sed -n 3p "$tmp/damaged-whole.err") == "certificate 1001 at octet "* ]] ||
  give_up "$case_label: one run names $(sed -n 3p "$tmp/damaged-whole.err")"
shard_line=$(sed -n 3p "$tmp/damaged-shard.err")
[[ $shard_line =~ ^certificate\ 489\ at\ octet\ ([0-9]+),\ counting\ from\ 0$ ]] ||
  give_up "$case_label: one run over the shard names $shard_line"
run_remote "$tmp/damaging/certlist-parallel" --ct-log "$url" --ct-key "$key" --shard-tiles 2 \
  --sshlogin "$ssh_login" --ct-save-checkpoint "$tmp/not-saved"
checks=$((checks + 1))
[[ $(<"$tmp/got.status") == 2 ]] || fail "$case_label: status $(<"$tmp/got.status")"
[[ ! -e $tmp/not-saved ]] || fail "$case_label: a checkpoint was saved"
[[ ! -s $tmp/got.out ]] || fail "$case_label: $(wc -c <"$tmp/got.out") octets on standard output"
want="entry 1001 of the log, certificate 489 at octet ${BASH_REMATCH[1]} of entries 512-1023, counting from 0"
[[ $(sed -n 3p "$tmp/got.err") == "$want" ]] ||
  fail "$case_label: the third line \"$(sed -n 3p "$tmp/got.err")\", want \"$want\""
# Apart from that line, the report is one run's.
cmp -s <(sed 3d "$tmp/damaged-whole.err") <(sed 3d "$tmp/got.err") ||
  fail "$case_label: the report differs from one run's beyond its third line"
expect_nothing_left
case_done

# A data tile changed by one octet, in a mirror folder (the same path on every machine here):
# the run ends with status 1 and certlist-gather's message, as certlist-gather gives it for the
# shard's entries against the same checkpoint.
in_case "a data tile changed by one octet, in a mirror folder"
cp -r "$made/log" "$tmp/mirror"
printf '\x5f' | dd of="$tmp/mirror/tile/data/003" bs=1 seek=700 conv=notrunc status=none
status=0
"$gatherer" --ct-log "$tmp/mirror" --ct-key "$key" --entries 512-1023 \
  --ct-checkpoint "$tmp/mirror/checkpoint" -o "$tmp/refused.der" 2>"$tmp/refused.err" || status=$?
((status == 1)) || give_up "$case_label: certlist-gather ended with status $status on the changed tile"
gather_message=$(first_line "$tmp/refused.err")
run_remote "$runner" --ct-log "$tmp/mirror" --ct-key "$key" --shard-tiles 2 --retries 0 \
  --sshlogin "$ssh_login" --ct-save-checkpoint "$tmp/not-saved"
expect_refused "$case_label" "$tmp/got" \
  "certlist-parallel: shard 000000000001 (entries 512-1023) could not be listed: certlist-gather did not gather its entries on $ssh_login and the tries allowed (--retries) ran out"
checks=$((checks + 1))
grep -qF -- ": $gather_message" "$tmp/got.err" ||
  fail "$case_label: certlist-gather's message \"$gather_message\" is not on standard error"
checks=$((checks + 1))
[[ ! -e $tmp/not-saved ]] || fail "$case_label: a checkpoint was saved"
expect_nothing_left
case_done "$gather_message"

# The same, and then the step that names the shards before the failure fails too (a stand-in
# helper that fails it, the real one for everything else): the run's work folder on the machine
# goes all the same.
in_case "the second to-list step failing after a failed shard"
mkdir "$tmp/failing-second"
cp "$runner" "$tmp/failing-second/"
cat >"$tmp/failing-second/certlist-shards" <<EOF
#!/bin/sh
if [ "\$1" = to-list ] && [ "\$2" = --before-a-failure ]; then
  echo "certlist-parallel: a second to-list that fails" >&2
  exit 1
fi
exec "$helper" "\$@"
EOF
chmod +x "$tmp/failing-second/certlist-shards"
: >"$tmp/commands.log"
run_remote "$tmp/failing-second/certlist-parallel" --ct-log "$tmp/mirror" --ct-key "$key" \
  --shard-tiles 2 --retries 0 --sshlogin "$ssh_login"
expect_refused "$case_label" "$tmp/got" "certlist-parallel: a second to-list that fails"
checks=$((checks + 1))
(($(log_jobs "$tmp/commands.log") > 0)) || fail "$case_label: no job ran on $ssh_login"
expect_nothing_left
case_done

# A log certlist-gather could not read within its patience (status 3): a stand-in gatherer
# beside copies of the runner, its helper and certlist says so on its first call in the run,
# then hands over to the real one, the patience taken off its arguments after they are noted.
# GNU parallel tries that job again and the run lists; with every call unreachable the run
# names the patience. Jobs on this machine, one at a time.
in_case "a log unreachable within the patience once, tried again"
beside_runner "$tmp/unreachable"
cp "$certlist" "$tmp/unreachable/"
cat >"$tmp/unreachable/certlist-gather" <<EOF
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"$tmp/gather-arguments"
if [[ ! -e $tmp/unreachable-once || -e $tmp/unreachable-always ]]; then
  : >"$tmp/unreachable-once"
  echo "certlist-gather: $url: not read within the patience" >&2
  exit 3
fi
arguments=()
while ((\$# > 0)); do
  if [[ \$1 == --ct-patience ]]; then
    shift 2
    continue
  fi
  arguments+=("\$1")
  shift
done
exec "$gatherer" "\${arguments[@]}"
EOF
chmod +x "$tmp/unreachable/certlist-gather"
run_remote "$tmp/unreachable/certlist-parallel" --ct-log "$url" --ct-key "$key" --shard-tiles 2 \
  --jobs 1 --ct-patience 5s
expect_same "$case_label" "$tmp/whole" "$tmp/got"
checks=$((checks + 1))
# 3,000 entries in shards of 2 data tiles: 6 shards, the first gathered twice.
[[ $(grep -c -- '--ct-patience 5s ' "$tmp/gather-arguments") == 7 ]] ||
  fail "$case_label: the gatherer's arguments: $(tr '\n' '|' <"$tmp/gather-arguments")"
expect_nothing_left
case_done
in_case "a log unreachable within the patience on every try"
: >"$tmp/unreachable-always"
run_remote "$tmp/unreachable/certlist-parallel" --ct-log "$url" --ct-key "$key" --shard-tiles 2 \
  --jobs 1 --retries 1
expect_refused "$case_label" "$tmp/got" \
  "certlist-parallel: shard 000000000000 (entries 0-511) could not be listed: certlist-gather could not read the log within its patience on this machine and the tries allowed (--retries) ran out"
checks=$((checks + 1))
[[ $(sed -n 2p "$tmp/got.err") == "certlist-shards: shard 000000000000 on "*": certlist-gather: $url: not read within the patience" ]] ||
  fail "$case_label: the job's line \"$(sed -n 2p "$tmp/got.err")\""
expect_nothing_left
case_done

# A signed checkpoint of a hostile log: the log's key, the root of its 3,000 entries and a tree
# size it has no tiles for, in a mirror folder. 2^62 entries are more than a checkpoint may
# claim; 2^40 entries (2^24 shards) would be a plan, but the tree's right edge, verified before
# any shard is planned, is not there. Nothing is pinned.
claims=(
  "4611686018427387904|CLAIMED/checkpoint: checkpoint: the tree size 4611686018427387904 is above 2^40, more entries than a static-ct-api log holds"
  "1099511627776|*CLAIMED/tile/*"
)
for row in "${claims[@]}"; do
  IFS='|' read -r claimed expected <<<"$row"
  in_case "a checkpoint claiming $claimed entries"
  rm -rf "$tmp/claimed" "$tmp/claimed-plan"
  cp -r "$made/log" "$tmp/claimed"
  cp "$made/checkpoint-$claimed" "$tmp/claimed/checkpoint"
  run_remote "$runner" --ct-log "$tmp/claimed" --ct-key "$key" --keep-shards "$tmp/claimed-plan" \
    --sshlogin "$ssh_login"
  expect_refused "$case_label" "$tmp/got" "certlist-parallel: ${expected//CLAIMED/"$tmp/claimed"}"
  checks=$((checks + 1))
  [[ ! -e $tmp/claimed-plan/log-plan && ! -e $tmp/claimed-plan/checkpoint ]] ||
    fail "$case_label: a plan was made: $(ls "$tmp/claimed-plan" | tr '\n' ' ')"
  expect_nothing_left
  case_done
done

# The runner's own refusals, before any job: the arguments, then the first line of standard
# error (URL and STRANGER there stand for the log's URL and the folder).
refusals=(
  "--ct-log URL --ct-key KEY --entries 0-3000|--entries 0-3000: the log's tree holds 3000 entries, 0-2999"
  "--ct-log URL --ct-key OTHER_KEY|URLcheckpoint: checkpoint: no signature by the log's key"
  "--ct-log URL --ct-key AAAA|--ct-key: *"
  "--ct-log URL|--ct-log needs --ct-key, the log's public key"
  "--ct-key KEY|--ct-key, --entries and --shard-tiles belong to --ct-log"
  "--ct-patience 5s BUNDLE|--ct-patience belongs to --ct-log"
  "--ct-save-checkpoint SAVED BUNDLE|--ct-save-checkpoint belongs to --ct-log"
  "--ct-log URL --ct-key KEY --ct-save-checkpoint -|--ct-save-checkpoint: a file's name, not standard output: -"
  "--ct-entries SAVED BUNDLE|--ct-entries belongs to --ct-log"
  "--ct-log URL --ct-key KEY --ct-entries -|--ct-entries: a file's name, not standard output: -"
  "--ct-log URL --ct-key KEY --ct-since SAVED --entries 0-9|--ct-since and --entries both given for --ct-log URL"
  "--ct-log URL --ct-key KEY --ct-patience soon|--ct-patience: not a duration (a number and s, m or h): soon"
  "--ct-log URL --ct-key KEY BUNDLE|--ct-log lists a log: no BUNDLE or DIR besides it"
  "--ct-log URL --ct-key KEY --shard-size 1M|--shard-size applies to a BUNDLE; a log's shards are --shard-tiles"
  "--ct-log URL --ct-key KEY --shard-tiles 0|--shard-tiles: not a positive number of tiles: 0"
  "--ct-log URL --ct-key KEY --entries 9-1|--entries needs FIRST-LAST, two entry indexes with FIRST at most LAST"
  "--ct-log URL --ct-key KEY --keep-shards STRANGER|STRANGER: neither empty nor the plan of a log's listing: name a new or empty folder"
)
mkdir "$tmp/stranger" && : >"$tmp/stranger/a file"
for row in "${refusals[@]}"; do
  IFS='|' read -r words expected <<<"$row"
  in_case "arguments \"$words\""
  read -ra words_given <<<"$words"
  arguments=()
  for word in "${words_given[@]}"; do
    case $word in
      URL) arguments+=("$url") ;;
      KEY) arguments+=("$key") ;;
      OTHER_KEY) arguments+=("$other_key") ;;
      BUNDLE) arguments+=("$tmp/whole.der") ;;
      STRANGER) arguments+=("$tmp/stranger") ;;
      SAVED) arguments+=("$tmp/saved") ;;
      *) arguments+=("$word") ;;
    esac
  done
  run_remote "$runner" "${arguments[@]}"
  expected=${expected//STRANGER/"$tmp/stranger"}
  expect_refused "$case_label" "$tmp/got" "certlist-parallel: ${expected//URL/"$url"}"
  expect_nothing_left
  case_done
done

step "done"
finish "log listing over ssh"
