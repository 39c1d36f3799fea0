#!/usr/bin/env bash
# The HTTP client of the Windows build (WinHTTP and zlib) against the tests' HTTP server: a
# Windows program cannot start python3, so this script starts the server the way the test's
# fixture would (tests/support/http_test_server.h), names its folder in CERTLIST_TEST_HTTP_FOLDER
# and runs the client's tests under Wine; none of them may be skipped.
#   http-client.sh CERTLIST_TESTS_EXE
# Runs in the Wine session of the Windows tests; skipped (77) without python3.
set -euo pipefail
# shellcheck source=tests/support/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

tests=$1
server=$(dirname "${BASH_SOURCE[0]}")/../support/http_test_server.py
command -v python3 >/dev/null || skip "no python3 for the test HTTP server"
# The options of the fixture in tests/platform/http_client_test.cpp, which checks them.
options=(--gzip-under /gzip/ --fail-once /once/in-order --fail-once /once/retried
  --fail-once /once/given-up --redirect /hop /plain --redirect /loop /loop
  --cut-short-under /cut/ --gzip-cut-under /gzip-cut/ --html-under /html/
  --basic-auth /private/ user:secret)

make_scratch "${TMPDIR:-/tmp}"
folder=$scratch/server
mkdir -p "$folder/root"
printf '%s\n' "${options[@]}" >"$folder/options"
# The server ends when its standard input does: when this script closes the pipe, or ends.
exec {server_input}> >(exec python3 "$server" --root "$folder/root" --port-file "$folder/port" \
  --closed-port-file "$folder/closed-port" --max-seconds 600 "${options[@]}" >/dev/null)
at_exit "exec ${server_input}>&-"
wait_for_flag "$folder/port" || give_up "the test HTTP server did not start"

checks=$((checks + 1))
if CERTLIST_TEST_HTTP_FOLDER="Z:$folder" wine "$tests" --gtest_filter='HttpClient*' \
  >"$scratch/out.txt" 2>&1; then
  if grep -q '^\[  SKIPPED \]' "$scratch/out.txt"; then
    fail "tests were skipped: $(cat "$scratch/out.txt")"
  fi
else
  fail "the client's tests failed: $(cat "$scratch/out.txt")"
fi
finish http-client
