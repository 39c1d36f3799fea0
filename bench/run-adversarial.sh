#!/usr/bin/env bash
# Runs the tool on inputs of adversarial size and prints exit status, time and peak memory of
# each; the inputs (about 2.2 GiB) are written to DIR, by default a fresh temporary directory.
#   bench/run-adversarial.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCERTLIST_BENCHMARKS=ON -DCERTLIST_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
tool=$(pwd)/$build/certlist

inputs=${1:-$(mktemp -d)}
"$build/bench/make_adversarial_inputs" "$inputs" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-28s %12s %5s %9s %12s  %s\n' input octets exit seconds "peak KiB" "first line of stderr"
for input in "$inputs"/*.der; do
  ln -sf "$input" "$work/cert.der"
  status=0
  (cd "$work" && /usr/bin/time -f '%e %M' -o "$work/time" "$tool" >/dev/null 2>"$work/stderr") ||
    status=$?
  read -r seconds peak < <(tail -n 1 "$work/time")
  printf '%-28s %12s %5s %9s %12s  %s\n' "$(basename "$input")" "$(stat -L -c %s "$input")" \
    "$status" "$seconds" "$peak" "$(head -n 1 "$work/stderr")"
done
