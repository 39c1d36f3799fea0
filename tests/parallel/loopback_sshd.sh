# The ssh tests of certlist-parallel source this, after tests/parallel/harness.sh: other machines
# played by sshds that the test starts on 127.0.0.1, with a throwaway host key, client key and
# home folder of their own. Every command an sshd is given is logged, before it runs, in
# $tmp/commands.log or a log of its own.
#
#   loopback_machines SCRATCH   the tools checked (skip or give up), then in SCRATCH (a short
#                               path: the ssh connection's socket lies in it) the keys, and
#                               tmp, remote_home, remote_tmp, local_home, local_tmp set and made
#   start_sshd NAME [HOME [LOG]]  an sshd; its login in sshd_login
#   remote_commands LOG         the commands an sshd ran
#   start_first_sshd            start_sshd first, skipped where it does not start or no ssh
#                               session reaches it; its login in ssh_login
#   stop_sshd NAME              that sshd and the shared connection to it end
# shellcheck shell=bash

# shellcheck disable=SC2034 # for the tests that source this
loopback_machines() {
  sshd=/usr/sbin/sshd
  [[ -x $sshd ]] || skip "$sshd not installed (package openssh-server)"
  { command -v ssh && command -v ssh-keygen; } >/dev/null ||
    skip "ssh or ssh-keygen not installed (package openssh-client)"
  # Not a skip: the runner cannot move files without it, on either machine.
  command -v rsync >/dev/null ||
    give_up "rsync not installed: GNU parallel moves files over ssh with it"

  tmp=$1
  # The other machine: its own home and temporary folder.
  remote_home=$tmp/remote-home
  remote_tmp=$tmp/remote-tmp
  local_tmp=$tmp/local-tmp
  local_home=$tmp/local-home
  mkdir -p "$remote_home" "$remote_tmp" "$local_tmp" "$local_home" "$tmp/keys"
  ssh-keygen -q -t ed25519 -N '' -C certlist-loopback-host -f "$tmp/keys/host" </dev/null
  ssh-keygen -q -t ed25519 -N '' -C certlist-loopback-client -f "$tmp/keys/client" </dev/null
  cp "$tmp/keys/client.pub" "$tmp/keys/authorized_keys"
  echo "certlist-loopback $(cat "$tmp/keys/host.pub")" >"$tmp/keys/known_hosts"
  # Privilege separation needs its folder when sshd runs as root.
  (($(id -u) != 0)) || mkdir -p /run/sshd
}

# start_sshd NAME [HOME [LOG]]: an sshd on a free port of 127.0.0.1 (random ones are tried until
# sshd listens on one) whose logins have HOME (default: remote_home) and whose commands are
# logged in LOG (default: $tmp/commands.log), its process number in NAME.pid, and the ssh login
# "ssh -F NAME.config certlist-loopback" to it in sshd_login. Returns 1 when none starts.
start_sshd() {
  local name=$1 home=${2:-$remote_home} log=${3:-$tmp/commands.log} port attempt wait
  for ((attempt = 0; attempt < 10; attempt++)); do
    port=$((20000 + RANDOM % 40000))
    cat >"$tmp/$name.sshd_config" <<EOF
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
SetEnv HOME=$home TMPDIR=$remote_tmp
ForceCommand printf '%s\\n' "\$SSH_ORIGINAL_COMMAND" >>"$log"; cd "\$HOME" && exec "\$SHELL" -c "\$SSH_ORIGINAL_COMMAND"
EOF
    : >"$tmp/$name.sshd.log"
    "$sshd" -D -e -f "$tmp/$name.sshd_config" </dev/null >>"$tmp/$name.sshd.log" 2>&1 &
    echo $! >"$tmp/$name.pid"
    at_exit "stop_sshd $name"
    for ((wait = 0; wait < 50; wait++)); do
      if grep -q "Server listening on 127.0.0.1 port $port" "$tmp/$name.sshd.log"; then
        write_ssh_config "$name" "$port"
        sshd_login="ssh -F $tmp/$name.config certlist-loopback"
        return 0
      fi
      kill -0 "$(<"$tmp/$name.pid")" 2>/dev/null || break
      sleep 0.1
    done
    stop_sshd "$name"
  done
  return 1
}

# start_first_sshd: the first sshd, whose login is ssh_login; the test is skipped where it does
# not start or no ssh session reaches it.
start_first_sshd() {
  start_sshd first ||
    skip "sshd does not start on 127.0.0.1: $(tail -n 3 "$tmp/first.sshd.log" | tr '\n' ' ')"
  ssh_login=$sshd_login
  if ! $ssh_login true </dev/null 2>"$tmp/ssh.err"; then
    skip "no ssh session to 127.0.0.1: $(head -c 300 "$tmp/ssh.err")" \
      "$(tail -n 3 "$tmp/first.sshd.log" | tr '\n' ' ')"
  fi
  : >"$tmp/commands.log"
}

# remote_commands LOG: the commands an sshd ran, from its LOG: GNU parallel sends each job as
# perl in hexadecimal, cut into several arguments.
remote_commands() {
  perl -ne 'if (/GNU_Parallel_worker\S*\s+([0-9a-f\s]+)$/) {
      (my $h = $1) =~ s/\s//g; print pack("H*", $h), "\n" } else { print }' "$1"
}

# stop_sshd NAME: the sshd and the shared connection to it end.
stop_sshd() {
  local name=$1
  [[ ! -f $tmp/$name.config ]] ||
    ssh -F "$tmp/$name.config" -O exit certlist-loopback </dev/null >/dev/null 2>&1 || true
  if [[ -s $tmp/$name.pid ]]; then
    kill "$(<"$tmp/$name.pid")" 2>/dev/null || true
    wait "$(<"$tmp/$name.pid")" 2>/dev/null || true
    : >"$tmp/$name.pid"
  fi
}

# write_ssh_config NAME PORT: the client's side. One connection carries every session (each
# still passes sshd's forced command).
write_ssh_config() {
  cat >"$tmp/$1.config" <<EOF
Host certlist-loopback
  HostName 127.0.0.1
  Port $2
  User $(id -un)
  IdentityFile $tmp/keys/client
  IdentitiesOnly yes
  HostKeyAlias certlist-loopback
  UserKnownHostsFile $tmp/keys/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  LogLevel ERROR
  ControlMaster auto
  ControlPath $tmp/$1-%C
  ControlPersist 300
EOF
}
