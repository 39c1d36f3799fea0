# Every shell test sources this, so that all of them read alike: run a tool (outcome), compare
# what it gave with what is expected, report each failed check with "FAIL: " and go on (fail),
# stop where nothing more can be checked (give_up), skip with status 77 where the test cannot
# run here (skip), and end with the count of checks (finish: status 1 when any failed, else 0).
# A check counts itself (checks=$((checks + 1))) before it may fail. Scratch files live in one
# folder removed at the end; one process waits for another through a flag file or a FIFO gate,
# never a sleep.
# shellcheck shell=bash

checks=0
failures=0

# skip REASON: this test cannot run here.
skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

# fail MESSAGE: one failed check; the test goes on.
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# give_up MESSAGE: a failure after which nothing can be checked.
give_up() {
  echo "FAIL: $*" >&2
  exit 1
}

# finish NAME: the count of checks and failures, and the test's status.
finish() {
  echo "$1: $checks checks, $failures failed"
  ((failures == 0))
}

# make_scratch PARENT: sets scratch, a new folder under PARENT removed when the test ends,
# after whatever at_exit names, in that order.
exit_steps=()
at_exit() { exit_steps+=("$1"); }
run_exit_steps() {
  local step
  for step in "${exit_steps[@]}"; do
    eval "$step" || true
  done
  if [[ -n ${scratch:-} ]]; then
    chmod -R u+rwx "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
  fi
}
make_scratch() {
  mkdir -p -- "$1"
  scratch=$(mktemp -d "$1/certlist-test.XXXXXX")
  trap run_exit_steps EXIT
  trap 'exit 130' INT TERM
}

# outcome PREFIX COMMAND...: runs COMMAND, its output in PREFIX.out, PREFIX.err, PREFIX.status.
outcome() {
  local prefix=$1 status=0
  shift
  "$@" >"$prefix.out" 2>"$prefix.err" || status=$?
  echo "$status" >"$prefix.status"
}

first_line() { head -n 1 -- "$1"; }

# wait_for_flag FILE [LINES]: waits until other processes have raised the flag FILE (made the
# file), or added LINES lines to it, one each; false when they have not after two minutes.
wait_for_flag() {
  local tries
  for ((tries = 0; tries < 1200; tries++)); do
    if [[ -e $1 ]] && (($(wc -l <"$1") >= ${2:-0})); then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# wait_for_end PID: waits until the process PID, a child of the test's, has ended (it stays a
# zombie until waited for); false when it has not after two minutes.
wait_for_end() {
  local tries
  for ((tries = 0; tries < 1200; tries++)); do
    [[ $(ps -o stat= -p "$1") == [^Z]* ]] || return 0
    sleep 0.1
  done
  return 1
}

# open_gate FIFO: the processes waiting at the gate FIFO (read go <FIFO) go on, each reading an
# end of file; where none waits, nothing happens.
open_gate() {
  local writer
  exec {writer}<>"$1"
  exec {writer}>&-
}

# snapshot DIR [SKIP]: every file with its type, size, mode and digest, to see what was
# written; SKIP, a name in DIR, left out.
snapshot() {
  (
    cd "$1" || exit
    local skip=(-false)
    [[ -z ${2:-} ]] || skip=(-path "./$2")
    find . \( "${skip[@]}" -prune \) -o -printf '%p %y %s %m\n' | LC_ALL=C sort
    find . \( "${skip[@]}" -prune \) -o -type f -exec md5sum {} + | LC_ALL=C sort
  )
}

# step TEXT: progress in the test's log, with the time taken so far.
step() { echo "$1 (${SECONDS} s, $checks checks so far)"; }
