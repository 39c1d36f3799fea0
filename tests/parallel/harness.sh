# The shell tests of certlist-parallel source this, on top of the harness every shell test
# shares (tests/support/harness.sh): the programs under test, one certlist run as the outcome
# to match, the comparison with it, a refusal of the runner's own, and a run interrupted by a
# signal. Outcomes are files: PREFIX.out, PREFIX.err and PREFIX.status.
# shellcheck shell=bash

# shellcheck source=tests/support/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

# programs_under_test BUILD_DIR: sets root (the source tree), build, certlist, splitter, runner
# and its helper.
# shellcheck disable=SC2034 # for the tests that source this
programs_under_test() {
  build=$(cd "$1" && pwd)
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  certlist=$build/certlist
  splitter=$build/certlist-split
  runner=$build/certlist-parallel
  helper=$build/certlist-shards
  local program
  for program in "$certlist" "$splitter" "$runner" "$helper"; do
    [[ -x $program ]] || give_up "$program is not built"
  done
  command -v parallel >/dev/null || give_up "GNU parallel is not installed (package parallel)"
}

# one_run BUNDLE PREFIX: certlist once over the whole bundle, the outcome to match.
one_run() {
  local bundle=$1 prefix=$2
  rm -rf "$prefix.folder"
  mkdir "$prefix.folder"
  cp -- "$bundle" "$prefix.folder/cert.der"
  (cd "$prefix.folder" && outcome "$prefix" "$certlist")
  rm -r "$prefix.folder"
}

# expect_same LABEL EXPECTED GOT: the outcome GOT is the outcome EXPECTED: status, standard
# output octet for octet, standard error (its first line above all).
expect_same() {
  local label=$1 expected=$2 got=$3
  checks=$((checks + 1))
  if [[ $(<"$got.status") != "$(<"$expected.status")" ]]; then
    fail "$label: status $(<"$got.status"), one run $(<"$expected.status");" \
      "stderr: $(first_line "$got.err")"
  fi
  if ! cmp -s "$expected.out" "$got.out"; then
    fail "$label: standard output differs ($(wc -c <"$got.out") octets, one run" \
      "$(wc -c <"$expected.out"))"
  fi
  if [[ $(first_line "$got.err") != "$(first_line "$expected.err")" ]]; then
    fail "$label: first line of stderr \"$(first_line "$got.err")\"," \
      "one run \"$(first_line "$expected.err")\""
  elif ! cmp -s "$expected.err" "$got.err"; then
    # The earliest failing shard's report is certlist's own, trace and all.
    fail "$label: the report's trace differs from one run's"
  fi
}

# expect_refused LABEL GOT FIRST_LINE: the outcome GOT is a failure of the runner's own: status
# 1, nothing on standard output, FIRST_LINE (a pattern) first on standard error.
expect_refused() {
  local label=$1 got=$2 expected=$3 line
  checks=$((checks + 1))
  [[ $(<"$got.status") == 1 ]] || fail "$label: status $(<"$got.status"), expected 1"
  [[ ! -s $got.out ]] || fail "$label: $(wc -c <"$got.out") octets on stdout"
  line=$(first_line "$got.err")
  # shellcheck disable=SC2053 # the expected line may be a pattern
  [[ $line == $expected ]] || fail "$label: first line of stderr \"$line\", expected \"$expected\""
}

# beside_runner FOLDER: a new FOLDER with copies of the runner, the splitter and the helper, for
# a stand-in certlist beside them (the runner runs the programs beside its own file, the
# helper's job the certlist beside its own).
beside_runner() {
  mkdir -- "$1"
  cp -- "$runner" "$splitter" "$helper" "$1/"
}

# stand_in FOLDER: beside_runner FOLDER, and a stand-in certlist there, its text on standard
# input.
stand_in() {
  beside_runner "$1"
  cat >"$1/certlist"
  chmod +x "$1/certlist"
}

# interrupt LABEL SIGNAL FLAG JOBS PREFIX COMMAND...: COMMAND, a run of the runner with JOBS
# jobs at a time, each of which adds a line to the flag file FLAG and then waits at a gate that
# does not open while the run lasts, ended by SIGNAL once FLAG holds JOBS lines: every job
# slot taken, GNU parallel is starting no job (one it is starting when told to stop may escape
# it). The outcome in PREFIX.out, PREFIX.err and PREFIX.status. Job control gives the run a
# process group of its own, where SIGINT is not ignored as it is for a background job
# without. One check: the jobs started, and the run ended by SIGNAL without waiting for them
# (which would be for ever: after two minutes it is killed).
interrupt() {
  local label=$1 signal=$2 flag=$3 jobs=$4 prefix=$5 run status=0
  shift 5
  rm -f -- "$flag"
  set -m
  "$@" >"$prefix.out" 2>"$prefix.err" </dev/null &
  run=$!
  set +m
  checks=$((checks + 1))
  wait_for_flag "$flag" "$jobs" || fail "$label: not all $jobs jobs of the run started"
  kill -s "$signal" "$run"
  if ! wait_for_end "$run"; then
    fail "$label: the run waited for its jobs at their gate"
    kill -KILL "$run"
  fi
  wait "$run" || status=$?
  echo "$status" >"$prefix.status"
  ((status == 128 + $(kill -l "$signal"))) || fail "$label: status $status"
}
