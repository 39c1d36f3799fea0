#!/usr/bin/env bash
# Lists bundles shard by shard through certlist-parallel and checks that the outcome equals one
# certlist run over the whole bundle: standard output octet for octet, standard error (its
# first line above all) and the exit status. The bundles: the example bundle, the key
# fixtures, inputs the end-to-end tests use, the fuzzing regressions and a fixed sample of the
# corpus, a generated bundle of 3,000 certificates, an empty file, and faults placed in the
# first, a middle and the last shard; each split into shards of one octet (a certificate
# each), of a few certificates, and of more than the whole file. Then the runner's own
# behaviour: a folder of shards listed as it is (only its results/ written), standard input
# (closed too), kept shards, a folder without its manifest refused, usage and infrastructure
# failures (exit 1), a held listing damaged before it is written; held verdicts: a run
# terminated and resumed (no shard listed twice, counted by a certlist beside the runner that
# logs its shards), verdicts tampered with listed again, a failing shard listed once, a job
# tried again; progress in a terminal (script(1)) and not in a file; and the temporary folder
# gone after every run, an interrupted one included.
#
#   tests/parallel/sharded_listing_test.sh BUILD_DIR MAKE_WORKLOAD [--sanitized]
#
# BUILD_DIR holds certlist, certlist-split and certlist-parallel; MAKE_WORKLOAD is
# tests/fixtures/make_workload built. Needs GNU parallel and perl. --sanitized (a build under the
# sanitizers, where each certlist start costs several times more) generates 600 certificates
# instead of 3,000.
set -euo pipefail

if (($# < 2 || $# > 3)) || [[ ${3:---sanitized} != --sanitized ]]; then
  echo "usage: $0 BUILD_DIR MAKE_WORKLOAD [--sanitized]" >&2
  exit 64
fi
# shellcheck source=tests/parallel/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
programs_under_test "$1"
make_workload=$2
generated=3000
[[ -z ${3:-} ]] || generated=600
broken_bundle=$root/tests/parallel/broken-bundle.pl
[[ -x $make_workload ]] || give_up "$make_workload is not built"

# A space and a quote in every path the runner is given, its temporary folder's included.
make_scratch "${TMPDIR:-/tmp}"
work="$scratch/it's here"
mkdir "$work" "$work/tmp" "$work/bundles"
export TMPDIR="$work/tmp"

# sharded ARGUMENT...: the runner with these arguments, its outcome in $work/sharded.*.
sharded() { outcome "$work/sharded" "$runner" "$@"; }

# Whatever the outcome, the runner leaves nothing in its temporary folder's parent.
expect_no_leftovers() {
  if [[ -n $(ls -A "$TMPDIR") ]]; then
    fail "$1: left behind in TMPDIR: $(ls -A "$TMPDIR")"
    rm -rf "${TMPDIR:?}"/*
  fi
}

# expect_as_one_run LABEL: the last sharded run ended as the last one run did.
expect_as_one_run() {
  expect_same "$1" "$work/one" "$work/sharded"
  expect_no_leftovers "$1"
}

# expect_runner_refused LABEL FIRST_LINE: the last sharded run failed on its own account.
expect_runner_refused() {
  expect_refused "$1" "$work/sharded" "$2"
  expect_no_leftovers "$1"
}

# check_bundle LABEL BUNDLE SIZE...: split into shards of each SIZE; the first size runs one
# job at a time, the others as many as GNU parallel runs by default.
check_bundle() {
  local label=$1 bundle=$2
  shift 2
  one_run "$bundle" "$work/one"
  local jobs=(--jobs 1)
  for size in "$@"; do
    sharded "${jobs[@]}" --shard-size "$size" "$bundle"
    expect_as_one_run "$label, shards of $size${jobs[*]:+, ${jobs[*]}}"
    jobs=()
  done
}

bundles=$work/bundles

# --- Bundles, each split three ways ------------------------------------------------------------

cp "$root/examples/cert.der" "$bundles/example.der"
check_bundle "example bundle" "$bundles/example.der" 1 1K 1G

# The example bundle and the key fixtures: thirteen certificates of every key type.
cat "$root/examples/cert.der" "$root"/tests/fixtures/keys/*.der >"$bundles/thirteen.der"
check_bundle "example bundle and key fixtures" "$bundles/thirteen.der" 1 2K 1G

: >"$bundles/empty.der"
check_bundle "empty file" "$bundles/empty.der" 1

# As in the end-to-end tests: a certificate in text form, and a good one with a zero after it.
printf -- '-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUZ\n' >"$bundles/pem-text.der"
check_bundle "a certificate in text form" "$bundles/pem-text.der" 1 1G
{ cat "$root/tests/fixtures/keys/ec-p256.der" && printf '\0'; } >"$bundles/then-zero.der"
check_bundle "a certificate, then one zero octet" "$bundles/then-zero.der" 1 1G

step "faults in the first, a middle and the last shard"
# Faults in the first (0), a middle (6) and the last (12) certificate of the thirteen; in
# shards of 2K (two or three certificates) they fall in the first, a middle and the last shard.
for fault in validity printable outer cut trailing; do
  for index in 0 6 12; do
    perl "$broken_bundle" "$fault" "$index" "$bundles/thirteen.der" "$bundles/broken.der"
    check_bundle "fault $fault in certificate $index of 13" "$bundles/broken.der" 1 2K 1G
  done
done

# Two faults, the later one in a shard that may well fail first: the earlier one is reported.
perl "$broken_bundle" printable 11 "$bundles/thirteen.der" "$bundles/late.der"
perl "$broken_bundle" validity 4 "$bundles/late.der" "$bundles/two-faults.der"
check_bundle "faults in certificates 4 and 11 of 13" "$bundles/two-faults.der" 1 2K 1G

step "the fuzzing regressions"
# The inputs that once found faults: one of them is 16,384 tiny elements, so no 1-octet shards.
for input in "$root"/fuzz/corpus/regressions/*/*; do
  check_bundle "regression ${input#"$root"/}" "$input" 4K 1G
done

step "fifty corpus inputs"
# A fixed sample of the corpus: every twentieth input of the two targets that read whole
# bundles, fifty in all, each element a shard (most are one shard whole).
sample=0
for target in listing_run_fuzzer read_certificates_fuzzer; do
  mapfile -t inputs < <(find "$root/fuzz/corpus/$target" -type f | LC_ALL=C sort)
  for ((i = 0; i < ${#inputs[@]} && sample < 50; i += 20)); do
    check_bundle "corpus ${inputs[i]#"$root"/}" "${inputs[i]}" 1
    sample=$((sample + 1))
  done
done

step "$generated generated certificates"
# Generated certificates of about 1.5 KB: shards of one, about ten, and all of them.
"$make_workload" "$generated" 13 "$bundles/workload.der" >/dev/null
check_bundle "$generated generated certificates" "$bundles/workload.der" 16K 1 1G

# --- Folders of shards, standard input, kept shards --------------------------------------------

step "folders of shards, standard input, kept shards"
for name in thirteen broken two-faults; do
  shards="$work/shards of $name"
  "$splitter" --shard-size 2K "$bundles/$name.der" "$shards"
  before=$(snapshot "$shards")
  one_run "$bundles/$name.der" "$work/one"
  sharded "$shards"
  expect_as_one_run "folder of shards of $name"
  # The verdicts are held beside the shards, in results/; nothing else is written there.
  [[ $(snapshot "$shards" results) == "$before" ]] || fail "folder of shards of $name: it was written to"
  sharded --jobs 3 "$shards/"
  expect_as_one_run "folder of shards of $name, given with a slash, --jobs 3"
done

one_run "$bundles/two-faults.der" "$work/one"
sharded --shard-size 2K - <"$bundles/two-faults.der"
expect_as_one_run "two faults from standard input"
one_run "$bundles/thirteen.der" "$work/one"
sharded --shard-size=1K --jobs=2 - <"$bundles/thirteen.der"
expect_as_one_run "thirteen from standard input, options with ="

# ":" runs the shards here by way of GNU parallel's remote machinery (work folders, transfers
# that do nothing here); the work folders it makes under ~/.parallel/tmp must go again.
home=$work/home
mkdir "$home"
for name in thirteen two-faults; do
  one_run "$bundles/$name.der" "$work/one"
  HOME=$home sharded --sshlogin : --shard-size 2K "$bundles/$name.der"
  expect_as_one_run "$name, --sshlogin :"
  left=$(find "$home/.parallel/tmp" -mindepth 1 -maxdepth 1 ! -name sshlogin 2>/dev/null || true)
  [[ -z $left ]] || fail "$name, --sshlogin :: left behind: $left"
done

kept="$work/kept shards"
one_run "$bundles/thirteen.der" "$work/one"
sharded --keep-shards "$kept" --shard-size 2K "$bundles/thirteen.der"
expect_as_one_run "thirteen, shards kept"
[[ -f $kept/shards && -f $kept/000000000000/cert.der ]] || fail "kept shards: no manifest or shard"
sharded "$kept"
expect_as_one_run "thirteen, the kept shards listed again"

# Standard input is read for "-" only: a bundle named or a folder of shards lists with it
# closed, as some schedulers start their jobs; "-" then is refused.
one_run "$bundles/thirteen.der" "$work/one"
sharded "$kept" <&-
expect_as_one_run "kept shards, standard input closed"
sharded --shard-size 2K "$bundles/thirteen.der" <&-
expect_as_one_run "thirteen, standard input closed"
sharded - <&-
expect_runner_refused "-, standard input closed" \
  "certlist-parallel: standard input is closed: no bundle to read from -"

# As with certlist, standard output lost (closed, or a reader that leaves after one octet) is no
# failure: status 0 and nothing said.
status=0
"$runner" "$kept" >&- 2>"$work/sharded.err" || status=$?
checks=$((checks + 1))
if ((status != 0)) || [[ -s $work/sharded.err ]]; then
  fail "standard output closed: status $status, stderr: $(first_line "$work/sharded.err")"
fi
{
  status=0
  "$runner" --shard-size 64K "$bundles/workload.der" 2>"$work/sharded.err" || status=$?
  echo "$status" >"$work/status"
} | head -c 1 >/dev/null
status=$(<"$work/status")
checks=$((checks + 1))
if ((status != 0)) || [[ -s $work/sharded.err ]]; then
  fail "a reader that leaves: status $status, stderr: $(first_line "$work/sharded.err")"
fi

# --- Refusals: usage, incomplete splits, infrastructure ------------------------------------------

step "refusals"
# Damaged copies of the kept shards: what is done in the copy, then the runner's first line
# (DIR stands for the copy).
damaged_copies=(
  "folder without a manifest|rm shards|DIR: not a complete split (no shards manifest)"
  "empty folder|rm -r -- ./*|DIR: not a complete split (no shards manifest)"
  "a shard missing|rm -r 000000000002|DIR: shard 000000000002 is missing *"
  "a shard grown|printf x >>000000000001/cert.der|DIR: shard 000000000001 holds * octets, the manifest says *"
  "a manifest cut short|sed -i '4,\$d' shards|DIR/shards: not a shards manifest: line 4"
  "a manifest of an earlier split|printf 'certlist shards\ncount 3\noctets 5000\n' >shards|DIR/shards: a shards manifest of an earlier certlist-split, *"
)
for row in "${damaged_copies[@]}"; do
  IFS='|' read -r label damage expected <<<"$row"
  copy="$work/copy, $label"
  cp -r "$kept" "$copy"
  (cd "$copy" && eval "$damage")
  sharded "$copy"
  expect_runner_refused "$label" "certlist-parallel: ${expected//DIR/"$copy"}"
done

# Usage: the arguments (BUNDLE stands for a bundle, KEPT for the kept shards), then the
# runner's first line.
usage_refusals=(
  "--jobs 0 BUNDLE|--jobs: not a positive number of jobs: 0"
  "--jobs 50% BUNDLE|--jobs: not a positive number of jobs: 50%"
  "--jobs|--jobs needs a value"
  "|expected one BUNDLE or DIR, got 0"
  "BUNDLE BUNDLE|expected one BUNDLE or DIR, got 2"
  "--frobnicate BUNDLE|unknown option: --frobnicate"
  "--shard-size 1K KEPT|--shard-size and --keep-shards apply to a BUNDLE*"
)
for row in "${usage_refusals[@]}"; do
  IFS='|' read -r words expected <<<"$row"
  read -ra words_given <<<"$words"
  arguments=()
  for word in "${words_given[@]}"; do
    case $word in
      BUNDLE) arguments+=("$bundles/example.der") ;;
      KEPT) arguments+=("$kept") ;;
      *) arguments+=("$word") ;;
    esac
  done
  sharded "${arguments[@]}"
  expect_runner_refused "arguments \"$words\"" "certlist-parallel: $expected"
done

sharded "$work/no such bundle"
expect_runner_refused "no such bundle" \
  "certlist-parallel: could not split $work/no such bundle into shards (certlist-split ended *"
[[ $(sed -n 2p "$work/sharded.err") == "certlist-split: "* ]] ||
  fail "no such bundle: the splitter's message does not follow"
# Kept shards of another bundle are not taken for this one's, nor those of this bundle once it
# changed, even where its size stays; a folder that is not empty and holds no split is not split
# into.
perl "$broken_bundle" printable 6 "$bundles/thirteen.der" "$bundles/same-size.der"
[[ $(stat -c %s "$bundles/same-size.der") == $(stat -c %s "$bundles/thirteen.der") ]] ||
  give_up "the bundle of the same size is not of the same size"
cp -p "$bundles/thirteen.der" "$bundles/copy.der"
for row in "another bundle|example" "another bundle of the same size|same-size" \
  "a copy of their bundle|copy"; do
  IFS='|' read -r label name <<<"$row"
  sharded --keep-shards "$kept" "$bundles/$name.der"
  expect_runner_refused "kept shards, $label" \
    "certlist-parallel: $kept holds the shards of another bundle, or of this one before it changed: *"
done
mkdir "$work/not empty" && : >"$work/not empty/a file"
sharded --keep-shards "$work/not empty" "$bundles/example.der"
expect_runner_refused "kept shards into a folder that is not empty" "certlist-parallel: could not split *"

# A runner beside a stand-in for certlist, in a folder of its own for each, so that no case
# depends on what another left there: none at all, ones that fail as certlist never does, one
# that damages a held listing, one that logs the shards it lists, one killed once, one that
# holds its shards.
stand_ins=$work/stand-ins
mkdir "$stand_ins"
# sharded_with_stand_in NAME ARGUMENT...: the runner beside stand-in NAME with these arguments,
# its outcome in $work/sharded.*.
sharded_with_stand_in() {
  PATH=/usr/bin:/bin outcome "$work/sharded" "$stand_ins/$1/certlist-parallel" "${@:2}"
}

if PATH=/usr/bin:/bin command -v certlist >/dev/null; then
  echo "not checked: no certlist (one is installed on PATH)"
else
  beside_runner "$stand_ins/no certlist"
  sharded_with_stand_in "no certlist" "$bundles/thirteen.der"
  expect_runner_refused "no certlist" \
    "certlist-parallel: certlist not found beside certlist-parallel or on PATH"
fi

# Stand-ins that fail as certlist never does: killed by a signal in the second shard (as by the
# kernel's OOM killer; the others list nothing), a status certlist never gives, a file that is
# no program. The runner's first line names the shard and the machine; the job's own line, the
# second, says what became of certlist. Each row: the case, the stand-in's text, the two lines.
# shellcheck disable=SC2016 # the stand-in's own expansions
failing_stand_ins=(
  'certlist killed|#!/bin/sh\ncase $PWD in */000000000001) kill -KILL $$ ;; esac\nexit 0\n|shard 000000000001 could not be listed: its job on this machine failed *|certlist-shards: shard 000000000001 on *: *certlist was ended by signal 9'
  'certlist ends with 3|#!/bin/sh\nexit 3\n|shard 000000000000 could not be listed: its job on this machine failed *|*certlist ended with status 3'
  'certlist that cannot run|not a program\n|shard 000000000000 could not be listed: *|*certlist ended with status 127: *not found'
)
for row in "${failing_stand_ins[@]}"; do
  IFS='|' read -r label text first second <<<"$row"
  printf '%b' "$text" | stand_in "$stand_ins/$label"
  sharded_with_stand_in "$label" --shard-size 2K "$bundles/thirteen.der"
  expect_runner_refused "$label" "certlist-parallel: $first"
  # shellcheck disable=SC2053 # the expected line is a pattern
  [[ $(sed -n 2p "$work/sharded.err") == $second ]] ||
    fail "$label: the job's line does not follow: $(sed -n 2p "$work/sharded.err")"
done

# A held listing that cannot be read as it was written is a failure of the run, not a shorter
# listing: a certlist beside the runner damages the first shard's listing while the last shard
# runs (one job at a time), after which no octet may go out.
stand_in "$stand_ins/damaging" <<EOF
#!/bin/sh
case \$PWD in
  */000000000005)
    held=\$(find "\$TMPDIR" -path '*/000000000000.run/out' | head -n 1)
    case \$DAMAGE in
      removed) rm -- "\$held" ;;
      folder) rm -- "\$held" && mkdir -- "\$held" ;;
      shortened) sed -i '\$d' -- "\$held" ;;
      unreadable) chmod 0 -- "\$held" ;;
    esac
    ;;
esac
exec "$certlist"
EOF
for damage in removed folder shortened unreadable; do
  if [[ $damage == unreadable ]] && (($(id -u) == 0)); then
    echo "not checked: a listing made unreadable (root reads it all the same)"
    continue
  fi
  DAMAGE=$damage sharded_with_stand_in damaging --jobs 1 --shard-size 2K "$bundles/thirteen.der"
  expect_runner_refused "held listing $damage" "certlist-parallel: shard 000000000000: its listing *"
done

step "held verdicts, resumed runs, tries again"
# Jobs that hold wait at this gate, which no run sees open.
held_gate=$work/held-gate
mkfifo "$held_gate"
# A job the runner failed to end goes on when the test ends.
at_exit "open_gate $(printf %q "$held_gate")"
# A certlist beside the runner that logs the shard it lists; at the shard named HOLD it raises
# the flag $work/held-shard and waits at the gate.
stand_in "$stand_ins/logging" <<EOF
#!/bin/sh
echo "\${PWD##*/}" >>"$work/runs.log"
if [ "\${PWD##*/}" = "\$HOLD" ]; then
  echo "\${PWD##*/}" >>"$work/held-shard"
  read go <"$held_gate"
fi
exec "$certlist"
EOF
# runs: the shards listed since the last call, one name a line, sorted.
runs() {
  LC_ALL=C sort -- "$work/runs.log"
  : >"$work/runs.log"
}
: >"$work/runs.log"
# held FOLDER: the shards with a held record.
held() { (cd "$1/results" && find . -mindepth 2 -name verdict | sed 's|^\./||; s|\.run/verdict$||' | LC_ALL=C sort); }

# Terminated while the fourth shard runs (one at a time), then the same command again: the
# listing of one run, and no shard listed twice. Once more: nothing listed.
resumed="$work/resumed shards"
one_run "$bundles/thirteen.der" "$work/one"
interrupt "terminated run" TERM "$work/held-shard" 1 "$work/sharded" \
  env HOLD=000000000003 PATH=/usr/bin:/bin "$stand_ins/logging/certlist-parallel" --jobs 1 \
  --keep-shards "$resumed" --shard-size 1K "$bundles/thirteen.der"
listed_before=$(held "$resumed")
: >"$work/runs.log"
sharded_with_stand_in logging --jobs 1 --keep-shards "$resumed" --shard-size 1K \
  "$bundles/thirteen.der"
expect_as_one_run "thirteen, resumed after SIGTERM"
listed_again=$(comm -12 <(echo "$listed_before") <(runs))
checks=$((checks + 1))
[[ -n $listed_before && -z $listed_again ]] ||
  fail "resumed run: held before: $listed_before; listed again: $listed_again"
[[ $(held "$resumed") == "$(seq -f '%012.0f' 0 8)" ]] ||
  fail "resumed run: not every shard's verdict is held: $(held "$resumed" | tr '\n' ' ')"
sharded_with_stand_in logging --keep-shards "$resumed" "$bundles/thirteen.der"
expect_as_one_run "thirteen, the same command once more"
checks=$((checks + 1))
[[ -z $(runs) ]] || fail "a run with every verdict held listed shards again"

# Held verdicts that do not match what is there now are listed again, and only they: a listing
# changed in one octet, a report made a folder, a record cut short, a shard written anew.
cd "$resumed"
printf 'X' | dd of=results/000000000001.run/out bs=1 seek=3 conv=notrunc status=none
rm results/000000000003.run/err && mkdir results/000000000003.run/err
head -c 5 results/000000000005.run/verdict >results/verdict.part
mv results/verdict.part results/000000000005.run/verdict
cp 000000000007/cert.der shard.new && mv shard.new 000000000007/cert.der
cd - >/dev/null
sharded_with_stand_in logging "$resumed"
expect_as_one_run "thirteen, held verdicts tampered with"
checks=$((checks + 1))
[[ $(runs | tr '\n' ' ') == "000000000001 000000000003 000000000005 000000000007 " ]] ||
  fail "tampered verdicts: listed again: $(runs | tr '\n' ' ')"

# A failing shard's verdict is final: held, and the report comes from it again. GNU parallel
# tries a failed job again before it stops the run, so the failing shard is listed up to
# --retries + 1 times (certlist gives the same verdict each time); every other shard once.
resumed_failing="$work/resumed failing shards"
one_run "$bundles/two-faults.der" "$work/one"
sharded_with_stand_in logging --jobs 1 --keep-shards "$resumed_failing" --shard-size 1K \
  "$bundles/two-faults.der"
expect_as_one_run "two faults, shards kept"
checks=$((checks + 1))
listed=$(runs)
[[ $(uniq -c <<<"$listed" | awk '$1 != 1 { print $1 }') == 3 ]] ||
  fail "two faults: not one shard listed three times, the others once: $(tr '\n' ' ' <<<"$listed")"
sharded_with_stand_in logging --jobs 1 --keep-shards "$resumed_failing" "$bundles/two-faults.der"
expect_as_one_run "two faults, the same command again"
checks=$((checks + 1))
[[ -z $(runs) ]] || fail "two faults: shards listed again"

# A job that fails for want of its machine (here: certlist killed once, in its first try of
# the second shard) is tried again, by default up to twice more; with --retries 0 not at all.
stand_in "$stand_ins/killed once" <<EOF
#!/bin/sh
echo "\${PWD##*/}" >>"$work/runs.log"
case \$PWD in
  */000000000001) [ -e "$work/killed" ] || { : >"$work/killed"; kill -KILL \$\$; } ;;
esac
exec "$certlist"
EOF
one_run "$bundles/thirteen.der" "$work/one"
rm -f "$work/killed"
sharded_with_stand_in "killed once" --shard-size 2K "$bundles/thirteen.der"
expect_as_one_run "certlist killed once, tried again"
checks=$((checks + 1))
[[ $(runs | grep -c 000000000001) == 2 ]] || fail "certlist killed once: not tried twice"
rm -f "$work/killed"
sharded_with_stand_in "killed once" --retries 0 --shard-size 2K "$bundles/thirteen.der"
expect_runner_refused "certlist killed once, --retries 0" \
  "certlist-parallel: shard 000000000001 could not be listed: its job on this machine failed *"
runs >/dev/null

step "progress"
# In a terminal (script(1) gives a pseudo-terminal) the split and the listing show their
# progress on standard error; --quiet shows none; a file gets none unless --progress asks. A
# failure's report still starts on a line of its own.
if ! command -v script >/dev/null; then
  echo "not checked: progress in a terminal (no script(1), package bsdutils)"
else
  one_run "$bundles/thirteen.der" "$work/one"
  for quiet in "" --quiet; do
    label="progress in a terminal${quiet:+, $quiet}"
    printf -v command '%q ' "$runner" $quiet --shard-size 1K "$bundles/thirteen.der"
    script -q -e -c "$command >$(printf %q "$work/sharded.out")" /dev/null \
      >"$work/terminal" </dev/null && echo 0 >"$work/sharded.status" ||
      echo $? >"$work/sharded.status"
    : >"$work/sharded.err"
    expect_as_one_run "$label"
    checks=$((checks + 1))
    if [[ -z $quiet ]]; then
      # certlist-split's own line, then GNU parallel's bar.
      { grep -q 'certlist-split: splitting: .* (100%), done\.' "$work/terminal" &&
        grep -q '100% 9:0=' "$work/terminal"; } ||
        fail "$label: no progress seen: $(tr '\r\033' '|~' <"$work/terminal" | head -c 300)"
    else
      [[ ! -s $work/terminal ]] || fail "$label: $(tr '\r\033' '|~' <"$work/terminal" | head -c 300)"
    fi
  done
fi
one_run "$bundles/two-faults.der" "$work/one"
sharded --progress --shard-size 1K "$bundles/two-faults.der"
checks=$((checks + 1))
{ grep -q 'certlist-split: splitting: ' "$work/sharded.err" &&
  grep -q '% [0-9]*:[0-9]*=' "$work/sharded.err"; } ||
  fail "--progress, standard error a file: no progress there"
# The report follows the progress line's end whole, from the start of a line.
report_size=$(wc -c <"$work/one.err")
[[ $(tail -c "$report_size" "$work/sharded.err") == "$(<"$work/one.err")" &&
  $(tail -c "$((report_size + 1))" "$work/sharded.err" | head -c 1 | tr '\n' N) == N ]] ||
  fail "--progress: the report is not whole on lines of its own"

step "interruptions"
# Interrupted while the shards run, two at a time: each stand-in records its process number,
# adds a line to the flag $work/holding-SIGNAL and waits at the gate; the runner gets SIGTERM or
# SIGINT, and every certlist it started must have ended with it. Each signal has a stand-in of
# its own, so that nothing of one case can set off the other.
for signal in TERM INT; do
  stand_in "$stand_ins/holding, SIG$signal" <<EOF
#!/bin/sh
echo \$\$ >>"$work/stand-in-pids-$signal"
echo \$\$ >>"$work/holding-$signal"
read go <"$held_gate"
EOF
  : >"$work/stand-in-pids-$signal"
  interrupt "SIG$signal" "$signal" "$work/holding-$signal" 2 "$work/sharded" \
    env PATH=/usr/bin:/bin "$stand_ins/holding, SIG$signal/certlist-parallel" --jobs 2 \
    --shard-size 2K "$bundles/thirteen.der"
  expect_no_leftovers "SIG$signal"
  while read -r stand_in_pid; do
    # Ended is enough: where nothing reaps orphans, they stay as zombies.
    if [[ $(ps -o stat= -p "$stand_in_pid") == [^Z]* ]]; then
      fail "SIG$signal: a certlist of the runner still runs"
      kill "$stand_in_pid"
    fi
  done <"$work/stand-in-pids-$signal"
done

# Killed with SIGKILL (as by the OOM killer) while a shard is listed: GNU parallel, tied to the
# runner, starts no new job; the job that runs ends on its own once its gate opens, and then
# nothing of the run is left. Every process of the run carries a mark in its environment, so
# that none is missed.
gate=$work/gate
mkfifo "$gate"
stand_in "$stand_ins/gated" <<EOF
#!/bin/sh
echo "\${PWD##*/}" >>"$work/runs.log"
: >"$work/at-gate"
read go <"$gate"
exec "$certlist"
EOF
: >"$work/runs.log"
mark=certlist-test-killed-$$
set -m
CERTLIST_TEST_MARK=$mark PATH=/usr/bin:/bin "$stand_ins/gated/certlist-parallel" --jobs 1 \
  --shard-size 2K "$bundles/thirteen.der" >/dev/null 2>&1 &
pid=$!
set +m
wait_for_flag "$work/at-gate" || fail "SIGKILL: no job reached its gate"
kill -KILL "$pid"
wait "$pid" || true
# The shard's certlist reads its gate; then it lists and ends.
# shellcheck disable=SC2016 # sh's own $1
timeout 20 sh -c 'echo go >"$1"' sh "$gate" || fail "SIGKILL: the running job was not at its gate"
marked() { grep -l -s -z -x "CERTLIST_TEST_MARK=$mark" /proc/[0-9]*/environ 2>/dev/null || true; }
for ((tries = 0; tries < 300; tries++)); do
  [[ -n $(marked) ]] || break
  sleep 0.1
done
checks=$((checks + 1))
[[ -z $(marked) ]] || fail "SIGKILL: processes of the run still there: $(marked | tr '\n' ' ')"
[[ $(runs | tr '\n' ' ') == "000000000000 " ]] ||
  fail "SIGKILL: jobs were started after the runner was killed: $(runs | tr '\n' ' ')"
# What a killed runner leaves (its temporary folder) is the man page's to say, not a failure.
rm -rf "${TMPDIR:?}"/*

finish "sharded listing"
