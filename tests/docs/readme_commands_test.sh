#!/usr/bin/env bash
# The commands the README shows still work as written: every option it passes to one of the
# project's programs is one that program's --help names, and --help itself ends with status 0.
# Usage: readme_commands_test.sh README BUILD_DIR
set -euo pipefail

readme=$1
build=$2
passes=0
failures=0

# The lines of the README's sh code blocks, with a backslash-continued line joined to the next.
commands=$(awk '/^ *```sh$/ { inside = 1; next } /^ *```$/ { inside = 0 } inside' "$readme" |
  sed -e 's/^ *//' -e ':join' -e '/\\$/ { N; s/\\\n *//; b join }')

check_program() {
  local program=$1
  shift
  local usage
  if ! usage=$("$build/$program" --help 2>&1); then
    printf 'FAIL: %s --help did not end with status 0:\n%s\n' "$program" "$usage"
    failures=$((failures + 1))
    return
  fi
  passes=$((passes + 1))
  local option
  for option in "$@"; do
    if ! grep -qF -- "$option" <<<"$usage"; then
      printf 'FAIL: the README passes %s to %s, whose --help does not name it\n' "$option" "$program"
      failures=$((failures + 1))
    else
      passes=$((passes + 1))
    fi
  done
}

checked=0
for program in certlist-gather certlist-split certlist-parallel; do
  # Each use of the program: the words after its name up to the end of its simple command.
  uses=$(grep -oE "(^|[ (;|&])$program( [^;|&#]*)?" <<<"$commands" || true)
  [[ -n $uses ]] || continue
  options=$(grep -oE ' --?[A-Za-z][A-Za-z-]*' <<<"$uses" | sort -u | tr -d ' ' || true)
  # shellcheck disable=SC2086 # one option a word
  check_program "$program" $options
  checked=$((checked + 1))
done

if ((checked == 0)); then
  echo "FAIL: no command of the project's programs found in $readme"
  exit 1
fi
printf '%d passed, %d failed\n' "$passes" "$failures"
((failures == 0))
