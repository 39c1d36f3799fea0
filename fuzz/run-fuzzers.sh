#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one in turn.
#   fuzz/run-fuzzers.sh smoke          a bounded number of runs per target (CI)
#   fuzz/run-fuzzers.sh SECONDS [JOBS]  each target for SECONDS, JOBS processes at once
#   fuzz/run-fuzzers.sh merge          minimises what the runs found, with the committed corpus,
#                                      into fuzz/corpus/TARGET/ (libFuzzer -merge=1)
# FUZZ_TARGETS="listing_run_fuzzer ..." picks the targets (default: all seven).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-smoke}
jobs=${2:-1}
build=build-fuzz
targets=(${FUZZ_TARGETS:-read_certificates_fuzzer listing_run_fuzzer attribute_value_fuzzer
                         split_points_fuzzer gather_fuzzer get_entries_fuzzer data_tile_fuzzer})

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCERTLIST_FUZZ=ON -DCERTLIST_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

# Seeds: the project's own vectors, its example bundle and its key fixtures, plus real-world
# certificates when this machine has them (CA bundle, packaged x509 test vectors).
# The attribute values of the real-world certificates seed the attribute value target.
seeds="$build/seeds"
rm -rf "$seeds"
if [ "$mode" != smoke ]; then
  fuzz/gather-real-seeds.sh "$seeds/real"
  "$build/fuzz/make_fuzz_seeds" "$seeds" "$seeds/real"
  mv "$seeds"/real/* "$seeds/certificates/" 2>/dev/null || true
  rmdir "$seeds/real"
else
  "$build/fuzz/make_fuzz_seeds" "$seeds"
fi
cp examples/cert.der "$seeds/certificates/example-bundle.der" 2>/dev/null || true
for fixture in tests/fixtures/*/*.der; do
  [ -e "$fixture" ] && cp "$fixture" "$seeds/certificates/fixture-$(basename "$fixture")"
done

seedDirOf() {
  case $1 in
    attribute_value_fuzzer) echo "$seeds/attribute_values" ;;
    # PEM text, PKCS#7 and DER bundles: the committed corpus is its seed.
    gather_fuzzer) echo "fuzz/corpus/gather_fuzzer" ;;
    # get-entries responses (JSON): likewise.
    get_entries_fuzzer) echo "fuzz/corpus/get_entries_fuzzer" ;;
    # TileLeaf entries back to back, made by make_fuzz_seeds.
    data_tile_fuzzer) echo "$seeds/data_tiles" ;;
    *) echo "$seeds/certificates" ;;
  esac
}

# The committed corpus and the inputs that once found faults start every run; libFuzzer writes
# what it finds only into the first directory, build-fuzz/corpus/TARGET.
run() {
  local target=$1
  local corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  local inputs=("$corpus" "$(seedDirOf "$target")")
  local committed
  for committed in "fuzz/corpus/$target" "fuzz/corpus/regressions/$target"; do
    if [ -d "$committed" ]; then inputs+=("$committed"); fi
  done
  local limits=(-dict=fuzz/der.dict -max_len=65536 -rss_limit_mb=4096 -timeout=10
                -print_final_stats=1)
  if [ "$mode" = smoke ]; then
    "$build/fuzz/$target" "${limits[@]}" -runs=20000 -seed=1 "${inputs[@]}"
  elif [ "$jobs" = 1 ]; then
    "$build/fuzz/$target" "${limits[@]}" -max_total_time="$mode" "${inputs[@]}"
  else
    "$build/fuzz/$target" "${limits[@]}" -max_total_time="$mode" -jobs="$jobs" \
      -workers="$jobs" "${inputs[@]}"
  fi
}

# A fresh minimal set covering the committed corpus, the seeds and the run's findings, then
# swapped in for the committed one. The regressions stay as they are.
merge() {
  local target=$1
  local fresh="$build/merged/$target"
  rm -rf "$fresh"
  mkdir -p "$fresh" "fuzz/corpus/$target" "$build/corpus/$target"
  "$build/fuzz/$target" -merge=1 -max_len=65536 -rss_limit_mb=4096 -timeout=10 "$fresh" \
    "fuzz/corpus/$target" "$build/corpus/$target" "$(seedDirOf "$target")"
  rm -rf "fuzz/corpus/$target"
  mv "$fresh" "fuzz/corpus/$target"
  echo "merge: $target $(find "fuzz/corpus/$target" -type f | wc -l) inputs," \
    "$(du -sk "fuzz/corpus/$target" | cut -f1) KiB"
}

if [ "$mode" = merge ]; then
  for target in "${targets[@]}"; do merge "$target"; done
  exit 0
fi
for target in "${targets[@]}"; do run "$target"; done
# A crash has ended the script above (set -e); every target ran clean.
echo "fuzz: ${#targets[@]} passed, 0 failed"
