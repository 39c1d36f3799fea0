#!/usr/bin/env bash
# The commands the README shows still work as written: every option it passes to one of the
# project's programs is one that program's --help names, and --help itself ends with status 0.
# Usage: readme_commands_test.sh README BUILD_DIR
set -euo pipefail
# shellcheck source=tests/support/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

readme=$1
build=$2

# The lines of the README's sh code blocks, with a backslash-continued line joined to the next.
commands=$(awk '/^ *```sh$/ { inside = 1; next } /^ *```$/ { inside = 0 } inside' "$readme" |
  sed -e 's/^ *//' -e ':join' -e '/\\$/ { N; s/\\\n *//; b join }')

check_program() {
  local program=$1
  shift
  local usage
  checks=$((checks + 1))
  if ! usage=$("$build/$program" --help 2>&1); then
    fail "$program --help did not end with status 0:"$'\n'"$usage"
    return
  fi
  local option
  for option in "$@"; do
    checks=$((checks + 1))
    grep -qF -- "$option" <<<"$usage" ||
      fail "the README passes $option to $program, whose --help does not name it"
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

((checked > 0)) || give_up "no command of the project's programs found in $readme"
finish "README commands"
