#!/usr/bin/env bash
# The shard runner across machines: GNU parallel reaches a second machine through an sshd that
# this test starts on 127.0.0.1, with a throwaway host key, client key and home folder of its
# own. For each case (a valid bundle and one with faults in a middle and a later shard, given as
# a file and as a folder split beforehand, with only that ssh login so that no shard runs here,
# then with this machine as well) the runner's standard output, standard error and exit status
# must equal one certlist run on the whole bundle; certlist must have run through sshd, and
# nothing may be left behind in the home or temporary folder of either machine, or in a shard
# folder given by the user but the verdicts held in its results/. A login the remote refuses
# ends with the runner's own failure, and a run ended by SIGTERM or SIGINT while a shard is on
# the remote machine leaves nothing there and takes nothing of what its home held. A second
# machine lost while it lists costs nothing but time: its shards are tried again on the first
# (with --retries 0: the runner's own failure).
#
#   tests/parallel/ssh_loopback_test.sh BUILD_DIR
#
# Skipped (77) where there is no sshd or it does not start.
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 BUILD_DIR" >&2
  exit 64
fi
# shellcheck source=tests/parallel/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
programs_under_test "$1"

# shellcheck source=tests/parallel/loopback_sshd.sh
source "$(dirname "${BASH_SOURCE[0]}")/loopback_sshd.sh"

# A short path: the ssh connection's socket lies in it.
make_scratch /tmp
loopback_machines "$scratch"
start_first_sshd

# Bundles of a few hundred certificates: the key fixtures and the example bundle in a varying
# order, so that a shard listed out of place changes the listing.
pool=("$root"/tests/fixtures/keys/*.der "$root/examples/cert.der")
valid=$tmp/valid.der
: >"$valid"
for ((i = 0; i < 250; i++)); do
  cat "${pool[$(((i * 3 + i / 10) % ${#pool[@]}))]}" >>"$valid"
done
# Faults that keep the outer element whole, so the splitter cuts around them: the version
# INTEGER's content made 0x5f in a middle shard ("invalid version"), the version's [0] tag made
# 0x5f in a later one ("malformed serial number"). One run on the whole bundle reports the first.
patched() {
  local offset=$1 out=$2
  cp "$root/tests/fixtures/keys/ec-p256.der" "$out"
  printf '\x5f' | dd of="$out" bs=1 seek="$offset" conv=notrunc status=none
}
patched 12 "$tmp/bad-version.der"
patched 8 "$tmp/bad-serial.der"
failing=$tmp/failing.der
: >"$failing"
for ((i = 0; i < 250; i++)); do
  case $i in
    110) cat "$tmp/bad-version.der" >>"$failing" ;;
    200) cat "$tmp/bad-serial.der" >>"$failing" ;;
  esac
  cat "${pool[$(((i * 3 + i / 10) % ${#pool[@]}))]}" >>"$failing"
done
shard_size=32K

# What one certlist run gives for each bundle.
one_run "$valid" "$tmp/expected-valid"
one_run "$failing" "$tmp/expected-failing"
[[ $(<"$tmp/expected-valid.status") == 0 ]] ||
  give_up "the valid bundle does not list: $(first_line "$tmp/expected-valid.err")"
[[ $(first_line "$tmp/expected-failing.err") == "panic: x509: invalid version" ]] ||
  give_up "the failing bundle fails otherwise than planned: $(first_line "$tmp/expected-failing.err")"

# The shards of each bundle, split here as a user would before a run.
for name in valid failing; do
  "$splitter" --shard-size "$shard_size" "$tmp/$name.der" "$tmp/shards-$name"
  count=$(sed -n 's/^count //p' "$tmp/shards-$name/shards")
  ((count >= 4)) || give_up "$name: $count shards of $shard_size, want several"
  # Before and after: the file names and contents of the user's shard folder, where the
  # runner holds its verdicts in results/ (removed after each case) unless, as here where the
  # test does not run as root, it cannot write there.
  chmod -R a-w "$tmp/shards-$name"
  snapshot "$tmp/shards-$name" >"$tmp/shards-$name.before"
done

# left_behind FOLDER...: what lies in these folders, the first five.
left_behind() { find "$@" -mindepth 1 | head -n 5 | tr '\n' ' '; }

# in_case LABEL, then case_done: "ok: LABEL" when no check failed in between, else the start
# of the runner's standard error in $tmp/got.err.
in_case() {
  case_label=$1
  case_failures=$failures
}
case_done() {
  if ((failures == case_failures)); then
    echo "ok: $case_label${1:+ ($1)}"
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

# forget_verdicts: the next run lists every shard again.
forget_verdicts() { rm -rf "$tmp"/shards-*/results; }

check() {
  local name=$1 form=$2 argument=$3 machines=$4
  in_case "$name bundle as $form, $machines"
  : >"$tmp/commands.log"
  local options=()
  [[ $form == "split folder" ]] || options+=(--shard-size "$shard_size")
  [[ $machines == "remote only" ]] || options+=(--sshlogin :)
  run_remote "$runner" "${options[@]}" --sshlogin "$ssh_login" "$argument"
  expect_same "$case_label" "$tmp/expected-$name" "$tmp/got"
  # The job (certlist-shards, which runs certlist) ran through sshd, once for each shard when
  # all pass.
  local runs want=1
  runs=$(remote_commands "$tmp/commands.log" | grep -c 'certlist-shards.* job [0-9.]* ' || true)
  if [[ $name == valid && $machines == "remote only" ]]; then
    want=$(sed -n 's/^count //p' "$tmp/shards-$name/shards")
  fi
  ((runs >= want)) || fail "$case_label: $runs jobs ran through sshd, want at least $want"
  local left
  left=$(left_behind "$remote_home" "$remote_tmp")
  [[ -z $left ]] || fail "$case_label: left behind on the remote machine: $left"
  # GNU parallel keeps what it learnt of each machine in its home, as for any of its users.
  left=$(find "$local_home" "$local_tmp" -mindepth 1 ! -path "$local_home/.parallel" \
    ! -path "$local_home/.parallel/tmp" ! -path "$local_home/.parallel/tmp/sshlogin" \
    ! -path "$local_home/.parallel/tmp/sshlogin/*" | head -n 5)
  [[ -z $left ]] || fail "$case_label: left behind on this machine: $(echo "$left" | tr '\n' ' ')"
  if [[ $form == "split folder" ]]; then
    snapshot "$tmp/shards-$name" results >"$tmp/shards-$name.after"
    cmp -s "$tmp/shards-$name.before" "$tmp/shards-$name.after" ||
      fail "$case_label: the given shard folder changed:" \
        "$(diff "$tmp/shards-$name.before" "$tmp/shards-$name.after" | head -n 5 | tr '\n' ' ')"
  fi
  case_done "$runs jobs through sshd"
  forget_verdicts
  rm -rf "${remote_home:?}"/* "${remote_home:?}"/.[!.]* "${remote_tmp:?}"/* "${local_tmp:?}"/* \
    "${local_home:?}"/.[!.]*
}

for name in valid failing; do
  check "$name" file "$tmp/$name.der" "remote only"
  check "$name" "split folder" "$tmp/shards-$name" "remote only"
done
# This machine takes shards too: the shards it lists stay where they are, and the others still
# travel and come back.
for name in valid failing; do
  check "$name" "split folder" "$tmp/shards-$name" "this machine and remote"
done

# A machine that refuses the login (a key it does not know) is no verdict on the bundle: status 1,
# the runner's own message, nothing on standard output and nothing left behind.
in_case "a login the remote machine refuses"
ssh-keygen -q -t ed25519 -N '' -C certlist-loopback-stranger -f "$tmp/keys/stranger" </dev/null
sed "s|IdentityFile .*|IdentityFile $tmp/keys/stranger|; s|first-%C|stranger-%C|" \
  "$tmp/first.config" >"$tmp/stranger.config"
stranger_login="ssh -F $tmp/stranger.config certlist-loopback"
run_remote "$runner" --sshlogin "$stranger_login" "$tmp/shards-valid"
# The first line names the shard and the machine, not GNU parallel's job.
expect_refused "$case_label" "$tmp/got" \
  "certlist-parallel: shard 000000000000 could not be listed: $stranger_login could not be reached (ssh ended with status 255) *"
left=$(left_behind "$remote_home" "$remote_tmp" "$local_tmp")
[[ -z $left ]] || fail "$case_label: left behind: $left"
case_done "$(grep -m 1 '^certlist-parallel: ' "$tmp/got.err")"
forget_verdicts

# Beside this machine, the machine that cannot be reached costs its tries: the shards list here,
# status 0, and a warning names it.
in_case "this machine and one that cannot be reached"
run_remote "$runner" --sshlogin : --sshlogin "$stranger_login" "$tmp/shards-valid"
checks=$((checks + 1))
[[ $(<"$tmp/got.status") == 0 ]] || fail "$case_label: status $(<"$tmp/got.status")"
cmp -s "$tmp/got.out" "$tmp/expected-valid.out" || fail "$case_label: the listing differs"
grep -qxF "certlist-parallel: warning: $stranger_login could not be reached (ssh ended with status 255); its shards were listed on the other machines" "$tmp/got.err" ||
  fail "$case_label: no warning names the machine"
case_done "$(grep -m 1 '^certlist-parallel: ' "$tmp/got.err")"
forget_verdicts

# An interrupted run leaves nothing on the remote machine either, and takes nothing of what was
# there: a runner beside a certlist that holds gets SIGTERM or SIGINT while its shards, two at a
# time, are on the remote machine, whose home holds a file and an empty GNU parallel folder of
# its user's. Each certlist names the shard it was given, where it lies there, on a line of the
# flag $tmp/holding-SIGNAL, and waits at a gate that opens only when the test ends; each signal
# has a stand-in of its own.
held_gate=$tmp/held-gate
mkfifo "$held_gate"
at_exit "open_gate $(printf %q "$held_gate")"
for signal in TERM INT; do
  in_case "a run ended by SIG$signal while a shard was on the remote machine left nothing there"
  stand_in "$tmp/held-$signal" <<EOF
#!/bin/sh
if [ -f cert.der ]; then echo "\$PWD/cert.der"; else echo "no shard in \$PWD"; fi \
  >>"$tmp/holding-$signal"
read go <"$held_gate"
EOF
  mkdir -p "$remote_home/.parallel/tmp"
  echo "the user's own" >"$remote_home/notes"
  before=$(snapshot "$remote_home")
  interrupt "$case_label" "$signal" "$tmp/holding-$signal" 2 "$tmp/got" \
    env HOME="$local_home" TMPDIR="$local_tmp" "$tmp/held-$signal/certlist-parallel" --jobs 2 \
    --sshlogin "$ssh_login" "$tmp/shards-valid"
  elsewhere=$(grep -v "^$remote_home/.*/cert.der\$" "$tmp/holding-$signal" || true)
  [[ -z $elsewhere ]] ||
    fail "$case_label: a shard was not on the remote machine: $(echo "$elsewhere" | tr '\n' ' ')"
  [[ ! -s $tmp/got.out ]] || fail "$case_label: $(wc -l <"$tmp/got.out") lines on standard output"
  [[ $(snapshot "$remote_home") == "$before" ]] ||
    fail "$case_label: the remote home changed:" \
      "$(diff <(echo "$before") <(snapshot "$remote_home") | head -n 5 | tr '\n' ' ')"
  left=$(left_behind "$remote_tmp" "$local_tmp")
  [[ -z $left ]] || fail "$case_label: left behind: $left"
  case_done
  rm -rf "${remote_home:?}"/* "${remote_home:?}"/.[!.]*
  forget_verdicts
done

# A machine lost in the middle of a run: a second sshd, with a home of its own, stopped and its
# connection cut while a shard is being listed there. The job there waits at a gate that opens
# only once the machine is gone, so it can never finish first (a plain delay raced the stop on a
# slow machine: the shard came back listed and the run had nothing to retry). What it held is
# tried again on the first: the listing of one run; with --retries 0, the runner's own failure.
second_home=$tmp/second-home
mkdir "$second_home"
stand_in "$tmp/lost" <<EOF
#!/bin/sh
if [ "\$HOME" = "$second_home" ]; then
  : >"$tmp/second-holds"
  while [ ! -e "$tmp/second-gone" ]; do sleep 0.1; done
  exit 3
fi
exec "$certlist"
EOF
for retries in 2 0; do
  in_case "the second machine lost while it lists, --retries $retries"
  rm -f "$tmp/second-holds" "$tmp/second-gone"
  start_sshd second "$second_home" || give_up "a second sshd does not start"
  HOME=$local_home TMPDIR=$local_tmp "$tmp/lost/certlist-parallel" --jobs 1 --retries "$retries" \
    --sshlogin "$ssh_login" --sshlogin "$sshd_login" "$tmp/shards-valid" \
    >"$tmp/got.out" 2>"$tmp/got.err" </dev/null &
  runner_pid=$!
  wait_for_flag "$tmp/second-holds" || fail "$case_label: no shard reached the second machine"
  stop_sshd second
  : >"$tmp/second-gone"
  status=0
  wait "$runner_pid" || status=$?
  echo "$status" >"$tmp/got.status"
  if ((retries > 0)); then
    expect_same "$case_label" "$tmp/expected-valid" "$tmp/got"
  else
    expect_refused "$case_label" "$tmp/got" "certlist-parallel: shard *"
  fi
  left=$(left_behind "$remote_home" "$remote_tmp" "$local_tmp")
  [[ -z $left ]] || fail "$case_label: left behind: $left"
  case_done
  rm -rf "${second_home:?}"/* "${second_home:?}"/.[!.]*
  forget_verdicts
done

checks=$((checks + 1))
grep -q "Accepted publickey for $(id -un) from 127.0.0.1" "$tmp/first.sshd.log" ||
  fail "the sshd log shows no session"
finish "sharded listing over ssh"
