#!/usr/bin/env bash
# Runs the Linux and the Windows build of certlist on the same inputs and compares, octet for
# octet, standard output, the first line of standard error and the exit status.
#   tests/cross-build/compare-builds.sh [LINUX_BUILD [WINDOWS_BUILD]]   (build, build-windows)
# Inputs of the tools: the example bundle, the key fixtures, the fuzzing seeds when built, every
# certificate of the machine's CA bundle one by one and all together, and the file failures (the
# reasons are the systems' own and differ, so only their start is compared). The regression
# corpus, over a thousand inputs, goes through the listing in-process instead, in one process per
# build (a Wine process start costs a few tenths of a second), and the two transcripts compare.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root=$PWD
# shellcheck source=tests/support/harness.sh
source "$root/tests/support/harness.sh"
linux=$(realpath "${1:-build}/certlist")
windows=$(realpath "${2:-build-windows}/certlist.exe")

export WINEPREFIX=${WINEPREFIX:-$(dirname "$windows")/wine-prefix} WINEDEBUG=-all
export WINEDLLOVERRIDES=winedbg.exe=d
mkdir -p "$WINEPREFIX"
make_scratch "${TMPDIR:-/tmp}"
work=$scratch
wineserver -p </dev/null >/dev/null 2>&1 || true
at_exit "wineserver -k </dev/null >/dev/null 2>&1"
wineboot -i </dev/null >/dev/null 2>&1

# Inputs, one file each, under $work/inputs.
inputs=$work/inputs
mkdir -p "$inputs"
cp examples/cert.der "$inputs/example-bundle.der"
for file in tests/fixtures/keys/*.der build-fuzz/seeds/certificates/*; do
  [ -f "$file" ] && cp "$file" "$inputs/$(echo "$file" | tr / _)"
done
bundle=/etc/ssl/certs/ca-certificates.crt
if [ -f "$bundle" ] && command -v openssl >/dev/null; then
  awk -v dir="$work/pem" 'BEGIN { system("mkdir -p " dir) }
    /-----BEGIN CERTIFICATE-----/ { n++; f = sprintf("%s/%04d.pem", dir, n) }
    f { print > f }
    /-----END CERTIFICATE-----/ { close(f); f = "" }' "$bundle"
  for pem in "$work"/pem/*.pem; do
    openssl x509 -in "$pem" -outform DER -out "$inputs/ca-$(basename "$pem" .pem).der"
  done
  cat "$inputs"/ca-*.der >"$inputs/ca-bundle-whole.der"
fi

# One run: OUT, ERR (first line), status, in directory $1.
runIn() {
  local directory=$1 tool=$2 prefix=$3
  local status=0
  if [ "$tool" = linux ]; then
    (cd "$directory" && "$linux" >"$prefix.out" 2>"$prefix.err") || status=$?
  else
    (cd "$directory" && wine "$windows" >"$prefix.out" 2>"$prefix.err") || status=$?
  fi
  head -n 1 "$prefix.err" >"$prefix.first"
  echo "$status" >"$prefix.status"
}

compare() {
  local label=$1 directory=$2 startOnly=${3:-}
  runIn "$directory" linux "$work/l"
  runIn "$directory" windows "$work/w"
  if [ -n "$startOnly" ]; then
    # "panic: open ./cert.der: " and the like; the reason is the system's.
    sed -E 's/^(panic: [a-z]+ \.\/cert\.der: ).+$/\1REASON/' -i "$work/l.first" "$work/w.first"
  fi
  checks=$((checks + 1))
  if ! cmp -s "$work/l.out" "$work/w.out" || ! cmp -s "$work/l.first" "$work/w.first" ||
     ! cmp -s "$work/l.status" "$work/w.status"; then
    fail "$label differs:" \
      "linux: status $(cat "$work/l.status"), $(wc -c <"$work/l.out") octets out, $(cat "$work/l.first");" \
      "windows: status $(cat "$work/w.status"), $(wc -c <"$work/w.out") octets out, $(cat "$work/w.first")"
  fi
}

run=$work/run
lines=0
for input in "$inputs"/*; do
  rm -rf "$run" && mkdir -p "$run"
  cp "$input" "$run/cert.der"
  compare "$(basename "$input")" "$run"
  lines=$((lines + $(wc -l <"$work/l.out")))
done

rm -rf "$run" && mkdir -p "$run"
: >"$run/cert.der"
compare "empty cert.der" "$run"
rm -f "$run/cert.der"
compare "no cert.der" "$run" reason
echo "compared $lines listed lines over $checks inputs"

# The corpus, in-process.
"$(dirname "$linux")/fuzz/replay_corpus" --transcript "$work/corpus.linux" fuzz/corpus >/dev/null
wine "$(dirname "$windows")/fuzz/replay_corpus.exe" --transcript "$work/corpus.windows" \
  fuzz/corpus >/dev/null
checks=$((checks + 1))
if cmp -s "$work/corpus.linux" "$work/corpus.windows" && [ -s "$work/corpus.linux" ]; then
  echo "corpus: the same listing for all $(grep -c '^== ' "$work/corpus.linux") inputs"
else
  fail "the corpus transcripts differ"
  diff "$work/corpus.linux" "$work/corpus.windows" | head -n 20 >&2 || true
fi
finish "Linux and Windows builds"
