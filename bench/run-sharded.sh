#!/usr/bin/env bash
# Sharded listing against one certlist run, on the workloads of run-throughput.sh: the runner on
# an archive split beforehand, and split plus runner from the bundle, with one job per core; then
# the splitter alone against a plain cp of the same file to the same filesystem, and against cp
# followed by a sync of the copy (cp+sync), since the splitter flushes every shard and the
# manifest to the storage device before it reports success. A bare sharded run (xargs starting
# one certlist per shard) shows what the cores give without GNU parallel. What long runs add
# (each shard's verdict held and sealed, progress drawn, a run resumed with every verdict held)
# is measured against the runner of BASELINE, on the same archive.
# The programs alternate, output goes to a file, and every listing must equal certlist's octet
# for octet. Prints medians of wall time, MB per second, the ratios to certlist (listing rows)
# and to cp (splitter row) and processor seconds, with the load average before and after: the
# shards gain only from cores that nothing else takes.
#   bench/run-sharded.sh [COUNT...]          (default: 100000 1000000)
# Environment: RUNS (runs of each program per case, default 3), SEED (default 1), EC_KEYS (as in
# run-throughput.sh, default 64), JOBS (default: the number of cores), SHARD_SIZE (default 16M
# up to 200,000 certificates, 64M above; 1 gives one certificate per shard), WORK (where the
# workloads, shards and outputs go, default build-bench/sharded; 1,000,000 certificates take
# 1.5 GB, and up to three times that while it runs), KEEP=1 keeps the workloads and the split
# archives for a later run, PROGRAMS (the rows to measure, default all: "certlist bare-shards
# sharded split+runner cp cp+sync split"; "cp cp+sync split" times the splitter alone, as for
# thousands of one-certificate shards, which GNU parallel would take long to list; the long-run
# rows are "BASELINE held progress resumed"), BASELINE (a git revision whose runner the long-run
# rows are measured against, default d15411e, the runner before held verdicts and progress).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
seed=${SEED:-1}
ecKeys=${EC_KEYS:-64}
jobs=${JOBS:-$(nproc)}
build="build-bench"
work=${WORK:-$build/sharded}
counts=("$@")
# The runner before: beside the same certlist and splitter.
baseline=${BASELINE:-d15411e}
read -r -a programs <<<"${PROGRAMS:-certlist bare-shards sharded split+runner cp cp+sync split $baseline held progress resumed}"
# Each row's ratio is to certlist (listing rows) or to cp (copy and split rows).
# Each long-run row's ratio is to the runner of BASELINE.
baseOf() {
  case $1 in
    cp | cp+sync | split) echo cp ;;
    held | progress | resumed) echo "$baseline" ;;
    *) echo certlist ;;
  esac
}
for name in "${programs[@]}"; do
  [[ " ${programs[*]} " == *" $(baseOf "$name") "* ]] ||
    { echo "PROGRAMS: $name is measured against $(baseOf "$name"), which is missing" >&2; exit 2; }
done
[ ${#counts[@]} -gt 0 ] || counts=(100000 1000000)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCERTLIST_BENCHMARKS=ON -DCERTLIST_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target certlist certlist-split make_workload >/dev/null
tool=$(pwd)/$build/certlist
split=$(pwd)/$build/certlist-split
runner=$(pwd)/$build/certlist-parallel
mkdir -p "$work"
work=$(cd "$work" && pwd)
cleanup() {
  rm -rf "$work/run" "$work/tmp" "$work/bare" "$work/baseline" "$work/split-out" "$work/copy.der" "$work"/*.out \
    "$work"/*.seconds "$work"/*.cpu "$work/times"
  [ "${KEEP:-0}" = 1 ] || rm -rf "$work"/cert-*.der "$work"/shards-*
}
trap cleanup EXIT
# The runner's temporary shards land beside the workload, not on another filesystem.
mkdir -p "$work/tmp" "$work/run"
export TMPDIR=$work/tmp
mkdir -p "$work/baseline"
git show "$baseline:parallel/certlist-parallel" >"$work/baseline/certlist-parallel"
chmod +x "$work/baseline/certlist-parallel"
ln -sf "$tool" "$split" "$work/baseline/"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs PROGRAM [ARGUMENTS] in the run folder (where cert.der is) with standard output to TARGET;
# appends its wall seconds to SECONDS_FILE and the processor seconds (user and system) of all
# its processes to the .cpu file beside it. Dirty pages of earlier runs are written out first.
measure() {
  local target=$1 seconds_file=$2
  shift 2
  sync
  local start=$EPOCHREALTIME
  (cd "$work/run" && "$@" >"$target" && times >"$work/times")
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }' >>"$seconds_file"
  awk '{ for (i = 1; i <= NF; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] } } END { printf "%.6f\n", s }' \
    "$work/times" >>"${seconds_file%.seconds}.cpu"
}

load() { cut -d ' ' -f 1-3 /proc/loadavg; }

# A copy that, like the split, is on the storage device when it ends (coreutils' sync of one
# file is its fsync).
durableCopy() { cp "$1" "$2" && sync "$2"; }

# The least a sharded listing costs: one certlist per shard, JOBS at a time by xargs, the
# listings held in files and written out in shard order.
bareShards() {
  local shards=$1 results=$work/bare
  rm -rf "$results" && mkdir "$results"
  # shellcheck disable=SC2016 # expanded by the shell xargs starts
  (cd "$shards" && printf '%s\n' [0-9]*) |
    xargs -P "$jobs" -I{} sh -c 'cd "$1/$2" && exec "$3" >"$4/$2.out"' sh "$shards" {} "$tool" "$results"
  (cd "$results" && cat [0-9]*.out)
}

echo "jobs: $jobs of $(nproc) cores; load average $(load) (1, 5, 15 min) before"
echo "ratio: median wall time / certlist's (listing rows), / cp's (cp+sync, split), / the $baseline" \
  "runner's (held, progress and resumed rows); cpu s: user + system"
printf '%-9s %8s %-6s %7s %-13s %9s %8s %7s %8s\n' certs "file MB" shard shards program "median s" \
  "MB/s" ratio "cpu s"
for count in "${counts[@]}"; do
  input=$work/cert-$count-$seed-$ecKeys.der
  [ -f "$input" ] || "$build/bench/make_workload" "$count" "$seed" "$input" "$ecKeys" >/dev/null
  ln -sf "$input" "$work/run/cert.der"
  size=$(stat -L -c %s "$input")
  shardSize=${SHARD_SIZE:-}
  [ -n "$shardSize" ] || { [ "$count" -le 200000 ] && shardSize=16M || shardSize=64M; }
  shards=$work/shards-$count-$seed-$ecKeys-$shardSize
  [ -f "$shards/shards" ] || { rm -rf "$shards" && "$split" --shard-size "$shardSize" "$input" "$shards"; }
  shardCount=$(sed -n 's/^count //p' "$shards/shards")

  # The reference listing (this also warms the page cache).
  (cd "$work/run" && "$tool" >"$work/certlist.out")
  rm -f "$work"/*.seconds "$work"/*.cpu
  for ((run = 0; run < runs; run++)); do
    # Rotate which goes first, so none always runs on a just-warmed machine.
    names=("${programs[@]}")
    shift=$((run % ${#names[@]}))
    order=("${names[@]:shift}" "${names[@]:0:shift}")
    for name in "${order[@]}"; do
      case $name in
        certlist) measure "$work/certlist.out" "$work/$name.seconds" "$tool" ;;
        bare-shards)
          measure "$work/runner.out" "$work/$name.seconds" bareShards "$shards"
          cmp -s "$work/certlist.out" "$work/runner.out" || { echo "xargs on $shards: listing differs" >&2; exit 1; }
          ;;
        sharded | held | progress | "$baseline")
          # Every shard listed: no verdict held from an earlier run. "sharded" and "held" are the
          # same command, one row beside certlist, one beside the runner before.
          rm -rf "$shards/results"
          runner_used=$runner
          options=()
          [ "$name" != "$baseline" ] || runner_used=$work/baseline/certlist-parallel
          [ "$name" != progress ] || options=(--progress)
          measure "$work/runner.out" "$work/$name.seconds" "$runner_used" "${options[@]}" --jobs "$jobs" "$shards" \
            2>/dev/null
          cmp -s "$work/certlist.out" "$work/runner.out" || { echo "$name on $shards: listing differs" >&2; exit 1; }
          ;;
        resumed)
          # Every verdict held: the run checks them all and writes the listing.
          [ -d "$shards/results" ] || "$runner" --jobs "$jobs" "$shards" >/dev/null
          measure "$work/runner.out" "$work/$name.seconds" "$runner" --jobs "$jobs" "$shards"
          cmp -s "$work/certlist.out" "$work/runner.out" || { echo "resumed on $shards: listing differs" >&2; exit 1; }
          ;;
        split+runner)
          measure "$work/runner.out" "$work/$name.seconds" "$runner" --jobs "$jobs" --shard-size "$shardSize" "$input"
          cmp -s "$work/certlist.out" "$work/runner.out" || { echo "runner on $input: listing differs" >&2; exit 1; }
          ;;
        cp | cp+sync)
          copy=cp
          [ "$name" = cp ] || copy=durableCopy
          measure /dev/null "$work/$name.seconds" "$copy" "$input" "$work/copy.der"
          cmp -s "$input" "$work/copy.der" || { echo "$name: copy differs" >&2; exit 1; }
          rm -f "$work/copy.der"
          ;;
        split)
          measure /dev/null "$work/$name.seconds" "$split" --shard-size "$shardSize" "$input" "$work/split-out"
          cat "$work"/split-out/[0-9]*/cert.der | cmp -s "$input" - || { echo "split: shards differ from $input" >&2; exit 1; }
          rm -rf "$work/split-out"
          ;;
      esac
    done
  done
  for name in "${programs[@]}"; do
    seconds=$(median <"$work/$name.seconds")
    baseSeconds=$(median <"$work/$(baseOf "$name").seconds")
    cpu=$(median <"$work/$name.cpu")
    awk -v count="$count" -v size="$size" -v shard="$shardSize" -v shards="$shardCount" -v name="$name" \
      -v s="$seconds" -v b="$baseSeconds" -v cpu="$cpu" 'BEGIN {
        printf "%-9d %8.1f %-6s %7d %-13s %9.3f %8.1f %7.3f %8.3f\n", count, size / 1e6, shard, shards,
          name, s, size / 1e6 / s, s / b, cpu }'
  done
done
echo "load average $(load) after"
