#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one in turn.
#   fuzz/run-fuzzers.sh smoke          a bounded number of runs per target (CI)
#   fuzz/run-fuzzers.sh SECONDS [JOBS]  each target for SECONDS, JOBS processes at once
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-smoke}
jobs=${2:-1}
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCERTLIST_FUZZ=ON -DCERTLIST_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

# Seeds: the project's own vectors, its example bundle and its key fixtures.
seeds="$build/seeds"
rm -rf "$seeds"
"$build/fuzz/make_fuzz_seeds" "$seeds"
cp examples/cert.der "$seeds/certificates/example-bundle.der" 2>/dev/null || true
for fixture in tests/fixtures/*/*.der; do
  [ -e "$fixture" ] && cp "$fixture" "$seeds/certificates/fixture-$(basename "$fixture")"
done

run() {
  local target=$1 seedDir=$2
  local corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  local limits=(-dict=fuzz/der.dict -max_len=65536 -rss_limit_mb=4096 -timeout=10
                -print_final_stats=1)
  if [ "$mode" = smoke ]; then
    "$build/fuzz/$target" "${limits[@]}" -runs=20000 -seed=1 "$corpus" "$seedDir"
  else
    "$build/fuzz/$target" "${limits[@]}" -max_total_time="$mode" -jobs="$jobs" \
      -workers="$jobs" "$corpus" "$seedDir"
  fi
}

run read_certificates_fuzzer "$seeds/certificates"
run listing_run_fuzzer "$seeds/certificates"
run attribute_value_fuzzer "$seeds/attribute_values"
# A crash has ended the script above (set -e); three targets ran clean.
echo "fuzz: 3 passed, 0 failed"
