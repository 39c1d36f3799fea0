# The shell tests of certlist-parallel source this: the programs under test, a scratch folder
# removed at the end, one certlist run as the outcome to match, the comparison with it, a
# snapshot of a folder, and the verdict. A test reports each failed check with "FAIL: " and
# goes on; it ends with status 1 when any failed, 77 (skipped, for ctest) when it cannot run
# here, 0 otherwise. Outcomes are files: PREFIX.out, PREFIX.err and PREFIX.status.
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

# programs_under_test BUILD_DIR: sets root (the source tree), build, certlist, splitter, runner
# and its helper.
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

# make_scratch PARENT: sets scratch, a new folder under PARENT removed when the test ends,
# after whatever at_exit names.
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
  scratch=$(mktemp -d "$1/certlist-parallel-test.XXXXXX")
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

# one_run BUNDLE PREFIX: certlist once over the whole bundle, the outcome to match.
one_run() {
  local bundle=$1 prefix=$2
  rm -rf "$prefix.folder"
  mkdir "$prefix.folder"
  cp -- "$bundle" "$prefix.folder/cert.der"
  (cd "$prefix.folder" && outcome "$prefix" "$certlist")
  rm -r "$prefix.folder"
}

first_line() { head -n 1 -- "$1"; }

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

# snapshot DIR [SKIP]: every file with its type, size, mode and digest, to see what was
# written; SKIP, a name in DIR, left out.
snapshot() {
  (
    cd "$1"
    local skip=(-false)
    [[ -z ${2:-} ]] || skip=(-path "./$2")
    find . \( "${skip[@]}" -prune \) -o -printf '%p %y %s %m\n' | LC_ALL=C sort
    find . \( "${skip[@]}" -prune \) -o -type f -exec md5sum {} + | LC_ALL=C sort
  )
}

# step TEXT: progress in the test's log, with the time taken so far.
step() { echo "$1 (${SECONDS} s, $checks checks so far)"; }
