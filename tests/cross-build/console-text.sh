#!/usr/bin/env bash
# What a console shows: runs certlist.exe under Wine on a pseudo-terminal, so that its standard
# streams are a console, and compares the text the terminal received with the text expected.
#   tests/cross-build/console-text.sh CERTLIST_EXE
# Needs WINEPREFIX set up (ctest's Wine session does it) and script(1); exits 77 (skipped) when
# script(1) is missing or finds no pseudo-terminal. Also checks that a redirected failure report
# is UTF-8 when Windows' messages are in a language whose code page is not.
set -euo pipefail
# shellcheck source=tests/support/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
command -v script >/dev/null ||
  skip "script(1) is missing (package bsdutils): no terminal to run certlist.exe on"
script -qec true /dev/null </dev/null >/dev/null 2>&1 ||
  skip "script(1) cannot open a pseudo-terminal here"
root=$PWD
exe=$(realpath "$1")

# The terminal takes UTF-8, as Wine's console then writes it.
export LC_ALL=C.UTF-8
make_scratch "${TMPDIR:-/tmp}"
work=$scratch

# Runs certlist.exe in directory $1 on a terminal of 1000 columns, so that Wine's console wraps
# no line of an ordinary listing, with no input (CI has none); what the terminal received goes
# to $2, the exit status to $2.status.
onTerminal() {
  local directory=$1 received=$2 status=0
  local command
  command="stty cols 1000 && cd $(printf %q "$directory") && wine $(printf %q "$exe")"
  script -qec "$command" /dev/null </dev/null >"$received" 2>&1 || status=$?
  echo "$status" >"$received.status"
}

# The lines a terminal shows for what it received, as far as Wine's console uses it: a carriage
# return goes back to the start of the line and what follows overwrites it, ESC [ K erases to the
# end of the line, and other control sequences (cursor shown and hidden) change no text. Wine's
# console sends CR before each line feed, and rewrites a line in part written when more comes.
terminalText() {
  perl -CSD -e '
    my $in = do { local $/; <STDIN> };
    my @line;
    my $column = 0;
    while ($in =~ /\G(?:(\e\[[0-?]*[ -\/]*[@-~])|\e\][^\a\e]*(?:\a|\e\\)|\e[@-_]|(\r)|(\n)|(.))/gs) {
      if (defined $1) {
        splice(@line, $column) if $1 =~ /^\e\[0?K$/ && $column < @line;
      } elsif (defined $2) {
        $column = 0;
      } elsif (defined $3) {
        print join("", @line), "\n";
        @line = ();
        $column = 0;
      } elsif (defined $4) {
        $line[$column++] = $4;
      }
    }
    print join("", @line);' <"$1"
}

# Compares the text received ($2) with the expected one ($3) for case $1, showing both on a
# difference.
compareText() {
  local label=$1 received=$2 expected=$3
  # Wine 8's console shows a character outside the BMP as two U+FFFD though it was given the
  # right surrogate pair; that form is accepted for those characters, and only for them.
  perl -CSD -pe 's/[\x{10000}-\x{10FFFF}]/\x{FFFD}\x{FFFD}/g' "$expected" >"$work/expected.wine"
  checks=$((checks + 1))
  if ! cmp -s "$received" "$expected" && ! cmp -s "$received" "$work/expected.wine"; then
    fail "$label: not the text expected"
    diff -u "$expected" "$received" | head -n 40 | cut -c 1-300 >&2 || true
  fi
}

# Listings: the example bundle and names in many scripts.
for input in examples/cert.der:examples/expected-output.txt \
  tests/fixtures/console/names-in-many-scripts.der:tests/fixtures/console/names-in-many-scripts.txt; do
  bundle=${input%%:*} expected=$root/${input#*:}
  run=$work/run
  rm -rf "$run" && mkdir -p "$run"
  cp "$bundle" "$run/cert.der"
  onTerminal "$run" "$work/terminal"
  terminalText "$work/terminal" >"$work/text"
  checks=$((checks + 1))
  if [ "$(cat "$work/terminal.status")" != 0 ]; then
    fail "$bundle: exit status $(cat "$work/terminal.status"), not 0"
  fi
  compareText "$bundle" "$work/text" "$expected"
done

# A line of over 10,000 characters goes in more than one console write; the terminal wraps it at
# its 1000th column, so the text compares without line ends.
rm -rf "$run" && mkdir -p "$run"
cp tests/fixtures/console/long-subject.der "$run/cert.der"
onTerminal "$run" "$work/terminal"
terminalText "$work/terminal" | tr -d '\n' >"$work/text"
tr -d '\n' <tests/fixtures/console/long-subject.txt >"$work/expected"
compareText "long subject" "$work/text" "$work/expected"

# The failure report on the console: its first line as Wine words it.
rm -rf "$run" && mkdir -p "$run"
onTerminal "$run" "$work/terminal"
terminalText "$work/terminal" | head -n 1 >"$work/text"
echo "panic: open ./cert.der: File not found." >"$work/expected"
checks=$((checks + 1))
if [ "$(cat "$work/terminal.status")" != 2 ]; then
  fail "no cert.der: exit status $(cat "$work/terminal.status"), not 2"
fi
compareText "no cert.der" "$work/text" "$work/expected"

# The report redirected, with Wine's messages in Russian: UTF-8, not the octets of code page
# 1251. Wine takes its language from LC_ALL even when the system lacks that locale; the
# terminal could not show Cyrillic then, so this one goes to a file.
(cd "$run" && LC_ALL=ru_RU.UTF-8 wine "$exe" 2>"$work/report" >/dev/null) || true
head -n 1 "$work/report" >"$work/text"
echo "panic: open ./cert.der: Файл не найден." >"$work/expected"
compareText "no cert.der, Russian messages, redirected" "$work/text" "$work/expected"

finish "console text"
