#!/usr/bin/env bash
# The shard runner across machines: GNU parallel reaches a second machine through an sshd that
# this test starts on 127.0.0.1, with a throwaway host key, client key and home folder of its
# own. For each case (a valid bundle and one with faults in a middle and a later shard, given as
# a file and as a folder split beforehand, with only that ssh login so that no shard runs here,
# then with this machine as well) the runner's standard output, standard error and exit status
# must equal one certlist run on the whole bundle; certlist must have run through sshd, and
# nothing may be left behind in the home or temporary folder of either machine, or in a shard
# folder given by the user. A login the remote refuses ends with the runner's own failure, and a
# run terminated while a shard is on the remote machine leaves nothing there.
#   tests/sharding/ssh_loopback_test.sh BUILD_DIR
# Exits 77 (skipped) where there is no sshd or it does not start.
set -euo pipefail

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ $# -eq 1 ] || fail "usage: $0 BUILD_DIR"
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
certlist=$build/certlist
split=$build/certlist-split
runner=$build/certlist-parallel
for program in "$certlist" "$split" "$runner"; do
  [ -x "$program" ] || fail "$program is not built"
done

sshd=/usr/sbin/sshd
[ -x "$sshd" ] || skip "$sshd not installed (package openssh-server)"
{ command -v ssh && command -v ssh-keygen; } >/dev/null ||
  skip "ssh or ssh-keygen not installed (package openssh-client)"
# Not skips: the runner cannot move shards without them, on either machine.
command -v parallel >/dev/null || fail "GNU parallel not installed (package parallel)"
command -v rsync >/dev/null || fail "rsync not installed: GNU parallel moves files over ssh with it"

tmp=$(mktemp -d)
sshdPid=
cleanup() {
  [ ! -f "$tmp/ssh_config" ] ||
    ssh -F "$tmp/ssh_config" -O exit certlist-loopback </dev/null >/dev/null 2>&1 || true
  if [ -n "$sshdPid" ]; then
    kill "$sshdPid" 2>/dev/null || true
    wait "$sshdPid" 2>/dev/null || true
  fi
  chmod -R u+w "$tmp" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The second machine: its own home and temporary folder. Every command it is given is logged
# before it runs, in the home it logs in to.
remoteHome=$tmp/remote-home
remoteTmp=$tmp/remote-tmp
localTmp=$tmp/local-tmp
localHome=$tmp/local-home
mkdir -p "$remoteHome" "$remoteTmp" "$localTmp" "$localHome" "$tmp/keys"
ssh-keygen -q -t ed25519 -N '' -C certlist-loopback-host -f "$tmp/keys/host" </dev/null
ssh-keygen -q -t ed25519 -N '' -C certlist-loopback-client -f "$tmp/keys/client" </dev/null
cp "$tmp/keys/client.pub" "$tmp/keys/authorized_keys"
echo "certlist-loopback $(cat "$tmp/keys/host.pub")" >"$tmp/keys/known_hosts"
# Privilege separation needs its folder when sshd runs as root.
[ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd

startSshd() {
  local port=$1
  cat >"$tmp/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $tmp/keys/host
PidFile none
AuthorizedKeysFile $tmp/keys/authorized_keys
StrictModes no
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
MaxStartups 100
LogLevel VERBOSE
SetEnv HOME=$remoteHome TMPDIR=$remoteTmp
ForceCommand printf '%s\\n' "\$SSH_ORIGINAL_COMMAND" >>"$tmp/commands.log"; cd "\$HOME" && exec "\$SHELL" -c "\$SSH_ORIGINAL_COMMAND"
EOF
  : >"$tmp/sshd.log"
  "$sshd" -D -e -f "$tmp/sshd_config" </dev/null >>"$tmp/sshd.log" 2>&1 &
  sshdPid=$!
  for ((wait = 0; wait < 50; wait++)); do
    grep -q "Server listening on 127.0.0.1 port $port" "$tmp/sshd.log" && return 0
    kill -0 "$sshdPid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$sshdPid" 2>/dev/null || true
  wait "$sshdPid" 2>/dev/null || true
  sshdPid=
  return 1
}

# A free port of its own: try random ones until sshd listens on one.
port=
for ((attempt = 0; attempt < 10; attempt++)); do
  candidate=$((20000 + RANDOM % 40000))
  if startSshd "$candidate"; then
    port=$candidate
    break
  fi
done
[ -n "$port" ] || skip "sshd does not start on 127.0.0.1: $(tail -n 3 "$tmp/sshd.log" | tr '\n' ' ')"

cat >"$tmp/ssh_config" <<EOF
Host certlist-loopback
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $tmp/keys/client
  IdentitiesOnly yes
  HostKeyAlias certlist-loopback
  UserKnownHostsFile $tmp/keys/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  LogLevel ERROR
EOF
# One connection carries every session (each still passes sshd's forced command); a socket path
# must stay short.
if [ ${#tmp} -le 60 ]; then
  printf '  ControlMaster auto\n  ControlPath %s/control-%%C\n  ControlPersist 300\n' "$tmp" >>"$tmp/ssh_config"
else
  printf '  ControlMaster no\n  ControlPath none\n' >>"$tmp/ssh_config"
fi
sshLogin="ssh -F $tmp/ssh_config certlist-loopback"
if ! $sshLogin true </dev/null 2>"$tmp/ssh.err"; then
  skip "no ssh session to 127.0.0.1:$port: $(head -c 300 "$tmp/ssh.err") $(tail -n 3 "$tmp/sshd.log" | tr '\n' ' ')"
fi
: >"$tmp/commands.log"

# Bundles of a few hundred certificates: the key fixtures and the example bundle in a varying
# order, so that a shard listed out of place changes the listing.
pool=("$source"/tests/fixtures/keys/*.der "$source/examples/cert.der")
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
  cp "$source/tests/fixtures/keys/ec-p256.der" "$out"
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
shardSize=32K

# What one certlist run gives for each bundle.
expect() {
  local name=$1 bundle=$2
  mkdir -p "$tmp/expected-$name"
  cp "$bundle" "$tmp/expected-$name/cert.der"
  local status=0
  (cd "$tmp/expected-$name" && "$certlist" >"../expected-$name.out" 2>"../expected-$name.err") || status=$?
  echo "$status" >"$tmp/expected-$name.status"
}
expect valid "$valid"
expect failing "$failing"
[ "$(cat "$tmp/expected-valid.status")" = 0 ] ||
  fail "the valid bundle does not list: $(head -n 1 "$tmp/expected-valid.err")"
[ "$(head -n 1 "$tmp/expected-failing.err")" = "panic: x509: invalid version" ] ||
  fail "the failing bundle fails otherwise than planned: $(head -n 1 "$tmp/expected-failing.err")"

# The shards of each bundle, split here as a user would before a run.
for name in valid failing; do
  bundle=$tmp/$name.der
  "$split" --shard-size "$shardSize" "$bundle" "$tmp/shards-$name"
  count=$(sed -n 's/^count //p' "$tmp/shards-$name/shards")
  [ "$count" -ge 4 ] || fail "$name: $count shards of $shardSize, want several"
  # Before and after: the file names and contents of the user's shard folder.
  (cd "$tmp/shards-$name" && find . -printf '%p %y %s\n' | sort && find . -type f -exec cksum {} + | sort) \
    >"$tmp/shards-$name.before"
  chmod -R a-w "$tmp/shards-$name"
done

# Works out the commands that sshd ran: GNU parallel sends each job as perl in hexadecimal, cut
# into several arguments.
remoteCommands() {
  perl -ne 'if (/GNU_Parallel_worker\S*\s+([0-9a-f\s]+)$/) {
      (my $h = $1) =~ s/\s//g; print pack("H*", $h), "\n" } else { print }' "$tmp/commands.log"
}

failures=0
# Reports one case from the problems array: "ok: CASE (DETAIL)", or each problem and the start of
# the runner's standard error in ERR.
verdict() {
  local case=$1 detail=$2 err=$3
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok: $case${detail:+ ($detail)}"
  else
    failures=$((failures + 1))
    echo "FAIL: $case:"
    printf '  %s\n' "${problems[@]}"
    echo "  runner's standard error:"
    head -n 20 "$err" | sed 's/^/    /'
  fi
}
check() {
  local name=$1 form=$2 argument=$3 machines=$4
  local case="$name bundle as $form, $machines"
  local out=$tmp/got.out err=$tmp/got.err status=0
  : >"$tmp/commands.log"
  local options=()
  [ "$form" = "split folder" ] || options+=(--shard-size "$shardSize")
  [ "$machines" = "remote only" ] || options+=(--sshlogin :)
  HOME=$localHome TMPDIR=$localTmp timeout 300 "$runner" "${options[@]}" --sshlogin "$sshLogin" "$argument" \
    >"$out" 2>"$err" </dev/null || status=$?
  problems=()
  [ "$status" = "$(cat "$tmp/expected-$name.status")" ] ||
    problems+=("exit status $status, one certlist run gives $(cat "$tmp/expected-$name.status")")
  cmp -s "$out" "$tmp/expected-$name.out" ||
    problems+=("standard output differs from one certlist run ($(wc -l <"$out") lines," \
      "want $(wc -l <"$tmp/expected-$name.out"))")
  [ "$(head -n 1 "$err")" = "$(head -n 1 "$tmp/expected-$name.err")" ] ||
    problems+=("first line of standard error: '$(head -n 1 "$err")', want '$(head -n 1 "$tmp/expected-$name.err")'")
  # The whole report too: the earliest failing shard meets the failure at the same step.
  cmp -s "$err" "$tmp/expected-$name.err" || problems+=("standard error differs from one certlist run")
  # certlist ran through sshd, once for each shard when all pass.
  local runs want=1
  runs=$(remoteCommands | grep -cF "$certlist" || true)
  if [ "$name" = valid ] && [ "$machines" = "remote only" ]; then
    want=$(sed -n 's/^count //p' "$tmp/shards-$name/shards")
  fi
  [ "$runs" -ge "$want" ] || problems+=("$runs commands through sshd ran certlist, want at least $want")
  local left
  left=$(find "$remoteHome" "$remoteTmp" -mindepth 1 \
    ! -path "$remoteHome/.parallel" ! -path "$remoteHome/.parallel/tmp" | head -n 5)
  [ -z "$left" ] || problems+=("left behind on the remote machine: $(echo "$left" | tr '\n' ' ')")
  # GNU parallel keeps what it learnt of each machine in its home, as for any of its users.
  left=$(find "$localHome" "$localTmp" -mindepth 1 ! -path "$localHome/.parallel" \
    ! -path "$localHome/.parallel/tmp" ! -path "$localHome/.parallel/tmp/sshlogin" \
    ! -path "$localHome/.parallel/tmp/sshlogin/*" | head -n 5)
  [ -z "$left" ] || problems+=("left behind on this machine: $(echo "$left" | tr '\n' ' ')")
  if [ "$form" = "split folder" ]; then
    (cd "$tmp/shards-$name" && find . -printf '%p %y %s\n' | sort && find . -type f -exec cksum {} + | sort) \
      >"$tmp/shards-$name.after"
    cmp -s "$tmp/shards-$name.before" "$tmp/shards-$name.after" ||
      problems+=("the given shard folder changed: $(diff "$tmp/shards-$name.before" "$tmp/shards-$name.after" | head -n 5 | tr '\n' ' ')")
  fi
  verdict "$case" "$runs certlist runs through sshd" "$err"
  rm -rf "${remoteHome:?}"/* "${remoteHome:?}"/.[!.]* "${remoteTmp:?}"/* "${localTmp:?}"/* \
    "${localHome:?}"/.[!.]*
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
ssh-keygen -q -t ed25519 -N '' -C certlist-loopback-stranger -f "$tmp/keys/stranger" </dev/null
sed "s|IdentityFile .*|IdentityFile $tmp/keys/stranger|; s|control-|stranger-|" "$tmp/ssh_config" \
  >"$tmp/ssh_config_stranger"
status=0
HOME=$localHome TMPDIR=$localTmp timeout 300 "$runner" --sshlogin "ssh -F $tmp/ssh_config_stranger certlist-loopback" \
  "$tmp/shards-valid" >"$tmp/got.out" 2>"$tmp/got.err" </dev/null || status=$?
problems=()
[ "$status" = 1 ] || problems+=("exit status $status, want 1")
[ ! -s "$tmp/got.out" ] || problems+=("$(wc -l <"$tmp/got.out") lines on standard output, want none")
grep -q '^certlist-parallel: ' "$tmp/got.err" || problems+=("no line 'certlist-parallel: ...' on standard error")
left=$(find "$remoteHome" "$remoteTmp" "$localTmp" -mindepth 1 | head -n 5)
[ -z "$left" ] || problems+=("left behind: $(echo "$left" | tr '\n' ' ')")
verdict "a login the remote machine refuses" "$(grep -m 1 '^certlist-parallel: ' "$tmp/got.err")" \
  "$tmp/got.err"

# An interrupted run leaves nothing on the remote machine either: a runner beside a certlist that
# takes its time is terminated while a shard lies in GNU parallel's work folder there.
mkdir "$tmp/slow"
cp "$runner" "$tmp/slow/certlist-parallel"
ln -s "$split" "$tmp/slow/certlist-split"
printf '#!/bin/sh\nsleep 5\nexec "%s"\n' "$certlist" >"$tmp/slow/certlist"
chmod +x "$tmp/slow/certlist"
HOME=$localHome TMPDIR=$localTmp "$tmp/slow/certlist-parallel" --sshlogin "$sshLogin" \
  "$tmp/shards-valid" >"$tmp/got.out" 2>"$tmp/got.err" </dev/null &
runnerPid=$!
for ((wait = 0; wait < 200; wait++)); do
  [ -z "$(find "$remoteHome/.parallel/tmp" -mindepth 2 -name cert.der 2>/dev/null)" ] || break
  sleep 0.1
done
shardThere=$(find "$remoteHome/.parallel/tmp" -mindepth 2 -name cert.der 2>/dev/null | head -n 1)
kill -TERM "$runnerPid"
status=0
wait "$runnerPid" || status=$?
problems=()
[ -n "$shardThere" ] || problems+=("no shard reached the remote machine before the signal")
[ "$status" = 143 ] || problems+=("exit status $status, want 143 (terminated)")
[ ! -s "$tmp/got.out" ] || problems+=("$(wc -l <"$tmp/got.out") lines on standard output, want none")
left=$(find "$remoteHome" "$remoteTmp" "$localTmp" -mindepth 1 \
  ! -path "$remoteHome/.parallel" ! -path "$remoteHome/.parallel/tmp" | head -n 5)
[ -z "$left" ] || problems+=("left behind: $(echo "$left" | tr '\n' ' ')")
verdict "a run terminated while a shard was on the remote machine left nothing there" "" \
  "$tmp/got.err"

grep -q "Accepted publickey for $(id -un) from 127.0.0.1" "$tmp/sshd.log" ||
  { failures=$((failures + 1)); echo "FAIL: the sshd log shows no session"; }
[ "$failures" -eq 0 ] || exit 1
