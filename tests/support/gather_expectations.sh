# The outcomes the log tests expect of certlist-gather, the same for every way of reading a log:
# sourced after harness.sh by tests that set gather (the program) and define run (it, under Wine
# where the runner says so).
# shellcheck shell=bash

# Options every refused gather gets besides its own (a short --ct-patience, where a refusal must
# not wait out a retry), set by the test.
refused_options=()

# expect_gathers NAME EXPECTED ARGUMENTS...: certlist-gather -o out.der ARGUMENTS succeeds and
# writes EXPECTED, octet for octet.
expect_gathers() {
  local name=$1 expected=$2
  shift 2
  checks=$((checks + 1))
  rm -f out.der
  outcome gather run "$gather" -o out.der "$@"
  if [[ $(cat gather.status) != 0 ]]; then
    fail "$name: status $(cat gather.status): $(cat gather.err)"
  elif ! cmp -s out.der "$expected"; then
    fail "$name: gathered octets differ from $expected"
  fi
}

# expect_refused NAME TEXT ARGUMENTS...: certlist-gather -o out.der ARGUMENTS fails with status 1,
# a message that holds TEXT, and out.der (sentinel octets) as it was.
printf 'sentinel octets \001\377' >sentinel.der
expect_refused() {
  local name=$1 text=$2
  shift 2
  cp sentinel.der out.der
  checks=$((checks + 1))
  outcome gather run "$gather" -o out.der "${refused_options[@]}" "$@"
  if [[ $(cat gather.status) != 1 ]]; then
    fail "$name: status $(cat gather.status), not 1: $(cat gather.err)"
  elif ! grep -qF -- "$text" gather.err; then
    fail "$name: the message does not name $text: $(cat gather.err)"
  fi
  cmp -s out.der sentinel.der || fail "$name: FILE changed"
}
