#!/usr/bin/env bash
# Throughput and peak memory of certlist against the floor (read the file, split it by the outer
# lengths, SHA-256 of each TBSCertificate, one write per line) on the same generated workload,
# the programs alternating, output to /dev/null and to a file. The floor runs twice per round:
# reading the file into memory of its own (floor-read) and mapping it (floor-map); the ratio is
# taken against the faster of the two medians. Prints medians, certificates and MB per second,
# peak RSS and the ratio for each workload size, then how the time per certificate grows.
#   bench/run-throughput.sh [COUNT...]          (default: 10000 100000 1000000)
# Environment: RUNS (runs of each program per case, default 5), SEED (default 1), EC_KEYS (EC
# points per curve that the keys are drawn from, default 64; 0 gives every EC key its own),
# WORK (where the workloads and outputs go, default build-bench/throughput; 1,000,000
# certificates take 1.5 GB), KEEP=1 keeps the workloads for a later run, CERTLIST=PATH measures
# another build of the tool (an older one, say) against the same floor.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
seed=${SEED:-1}
ecKeys=${EC_KEYS:-64}
build=build-bench
work=${WORK:-$build/throughput}
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 100000 1000000)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCERTLIST_BENCHMARKS=ON -DCERTLIST_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target certlist floor make_workload >/dev/null
tool=${CERTLIST:-$(pwd)/$build/certlist}
floor=$(pwd)/$build/bench/floor
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ "${KEEP:-0}" = 1 ] || trap 'rm -f "$work"/cert-*.der "$work"/cert.der "$work"/out.txt "$work"/*.lines' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs PROGRAM [ARGUMENTS] in the work directory with standard output to TARGET; appends its
# wall seconds and peak RSS (KiB) to the named files.
measure() {
  local target=$1 seconds_file=$2 rss_file=$3
  shift 3
  rm -f "$work/out.txt"
  local start=$EPOCHREALTIME
  (cd "$work" && /usr/bin/time -f '%M' -o "$work/time" "$@" >"$target")
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }' >>"$seconds_file"
  tail -n 1 "$work/time" >>"$rss_file"
}

declare -A perCertificate
echo "ratio: median wall time / the faster floor's; limit: 1.1 x file size + 64 MiB, for peak RSS"
printf '%-9s %-6s %9s %-10s %9s %11s %8s %9s %9s %8s\n' certs output "file MB" program \
  "median s" "certs/s" "MB/s" "RSS MiB" "limit MiB" ratio
for count in "${counts[@]}"; do
  input=$work/cert-$count-$seed-$ecKeys.der
  [ -f "$input" ] || "$build/bench/make_workload" "$count" "$seed" "$input" "$ecKeys" >/dev/null
  ln -sf "$input" "$work/cert.der"
  size=$(stat -L -c %s "$input")

  # The two programs must agree on every digest (this also warms the page cache).
  (cd "$work" && "$tool" | awk '{ print substr($0, length($0) - 63) }' >"$work/certlist.lines")
  (cd "$work" && "$floor" >"$work/floor.lines")
  cmp -s "$work/certlist.lines" "$work/floor.lines" || { echo "digests differ for $count" >&2; exit 1; }

  for output in null file; do
    target=/dev/null
    [ "$output" = file ] && target=$work/out.txt
    rm -f "$work"/*.seconds "$work"/*.rss
    for ((run = 0; run < runs; run++)); do
      # Rotate which goes first, so none always runs on a just-warmed machine.
      case $((run % 3)) in
        0) order=(floor-read certlist floor-map) ;;
        1) order=(certlist floor-map floor-read) ;;
        2) order=(floor-map floor-read certlist) ;;
      esac
      for name in "${order[@]}"; do
        case $name in
          certlist) program=("$tool") ;;
          floor-read) program=("$floor") ;;
          floor-map) program=("$floor" --map) ;;
        esac
        measure "$target" "$work/$name.seconds" "$work/$name.rss" "${program[@]}"
      done
    done
    floorSeconds=$( (median <"$work/floor-read.seconds"; median <"$work/floor-map.seconds") | sort -g | head -n 1)
    for name in floor-read floor-map certlist; do
      seconds=$(median <"$work/$name.seconds")
      rss=$(median <"$work/$name.rss")
      awk -v count="$count" -v output="$output" -v size="$size" -v name="$name" -v s="$seconds" \
        -v rss="$rss" -v fs="$floorSeconds" 'BEGIN {
          printf "%-9d %-6s %9.1f %-10s %9.3f %11.0f %8.1f %9.1f %9.1f %8.3f\n", count, output,
            size / 1e6, name, s, count / s, size / 1e6 / s, rss / 1024,
            (1.1 * size + 64 * 1048576) / 1048576, s / fs }'
      [ "$name" = certlist ] && perCertificate[$output,$count]=$(awk -v s="$seconds" -v c="$count" 'BEGIN { printf "%.9f", s / c }')
    done
  done
done

first=${counts[0]}
last=${counts[${#counts[@]} - 1]}
if [ "$first" != "$last" ]; then
  for output in null file; do
    awk -v a="${perCertificate[$output,$first]}" -v b="${perCertificate[$output,$last]}" \
      -v f="$first" -v l="$last" -v o="$output" 'BEGIN {
        printf "certlist time per certificate, output %s: %.2f us at %d, %.2f us at %d: x%.3f\n",
          o, a * 1e6, f, b * 1e6, l, b / a }'
  done
fi
