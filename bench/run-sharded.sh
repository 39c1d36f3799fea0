#!/usr/bin/env bash
# Sharded listing against one certlist run, on the workloads of run-throughput.sh: the runner on
# an archive split beforehand, and split plus runner from the bundle, with one job per core; then
# the splitter alone against a plain cp of the same file to the same filesystem, and against cp
# followed by a sync of the copy (cp+sync), since the splitter flushes every shard and the
# manifest to the storage device before it reports success. A bare sharded run (xargs starting
# one certlist per shard) shows what the cores give without GNU parallel. What long runs add
# (each shard's verdict held and sealed, progress drawn, a run resumed with every verdict held)
# is measured against the runner of BASELINE, on the same shards (given the manifest that
# runner reads, where it is the older one).
# The programs alternate, output goes to a file, and every listing must equal certlist's octet
# for octet. Prints medians of wall time, MB per second, the ratios to certlist (listing rows)
# and to cp (splitter row) and processor seconds, with the load average before and after: the
# shards gain only from cores that nothing else takes. Then, where strace is installed, each
# row runs once more, untimed, under strace -f, for the processes it starts (fork, vfork and
# clone without CLONE_THREAD, the row's own process included), per run and per shard.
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
# rows are measured against, default 2c95a74, the runner before it handed the shard formats
# to certlist-shards; it runs beside this build's programs), TRACE=0 (no process counts; they need
# strace: apt-get install strace).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
seed=${SEED:-1}
ecKeys=${EC_KEYS:-64}
jobs=${JOBS:-$(nproc)}
build="build-bench"
work=${WORK:-$build/sharded}
counts=("$@")
# The runner before: beside the same certlist, splitter and helper.
baseline=${BASELINE:-2c95a74}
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
cmake --build "$build" -j 2 --target certlist certlist-split certlist-shards make_workload >/dev/null
tool=$(pwd)/$build/certlist
split=$(pwd)/$build/certlist-split
runner=$(pwd)/$build/certlist-parallel
mkdir -p "$work"
work=$(cd "$work" && pwd)
cleanup() {
  rm -rf "$work/run" "$work/tmp" "$work/bare" "$work/baseline" "$work/baseline-shards" "$work/split-out" \
    "$work/copy.der" "$work"/*.out "$work"/*.seconds "$work"/*.cpu "$work"/*.processes "$work/times" "$work/trace"
  [ "${KEEP:-0}" = 1 ] || rm -rf "$work"/cert-*.der "$work"/shards-*
}
trap cleanup EXIT
# The runner's temporary shards land beside the workload, not on another filesystem.
mkdir -p "$work/tmp" "$work/run"
export TMPDIR=$work/tmp
mkdir -p "$work/baseline"
git show "$baseline:parallel/certlist-parallel" >"$work/baseline/certlist-parallel"
chmod +x "$work/baseline/certlist-parallel"
ln -sf "$tool" "$split" "$(pwd)/$build/certlist-shards" "$work/baseline/"
# Runners up to the one that handed the shard formats to certlist-shards read the manifest of
# three lines; the splitter now writes a longer one.
oldManifest=no
git grep -q 'certlist shards 2' "$baseline" -- splitting || oldManifest=yes
trace=no
if [ "${TRACE:-1}" != 0 ]; then
  if command -v strace >/dev/null; then
    trace=yes
  else
    echo "strace not found (Debian: apt-get install strace): no process counts" >&2
  fi
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs PROGRAM [ARGUMENTS] in the run folder (where cert.der is) with standard output to TARGET;
# appends its wall seconds to STEM.seconds and the processor seconds (user and system) of all
# its processes to STEM.cpu. Dirty pages of earlier runs are written out first.
measure() {
  local target=$1 stem=$2
  shift 2
  sync
  local start=$EPOCHREALTIME
  (cd "$work/run" && "$@" >"$target" && times >"$work/times")
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }' >>"$stem.seconds"
  awk '{ for (i = 1; i <= NF; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] } } END { printf "%.6f\n", s }' \
    "$work/times" >>"$stem.cpu"
}

# As measure, untimed, under strace -f; writes to STEM.processes how many processes the run
# started, its own included: each fork, vfork, clone or clone3 that made a process, not a thread.
# A call strace sees cut in two ("<unfinished ...>", "<... clone resumed>") has its flags in the
# first half and its result in the second.
traced() {
  local target=$1 stem=$2
  shift 2
  (cd "$work/run" && strace -f -qq --seccomp-bpf -e signal=none -e trace=clone,clone3,fork,vfork \
    -o "$work/trace" "$@" >"$target")
  awk '
    $2 ~ /^(clone3?|v?fork)\(/ {
      thread = index($0, "CLONE_THREAD") > 0
      if (/<unfinished \.\.\.>$/) { pending[$1] = thread; next }
      if (!thread && / = [0-9]+$/) processes++
      next
    }
    $2 == "<..." && $3 ~ /^(clone3?|v?fork)$/ && !pending[$1] && / = [0-9]+$/ { processes++ }
    END { print processes + 1 }' "$work/trace" >"$stem.processes"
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

# row HOW NAME: runs row NAME once through HOW (measure or traced) on the current count's workload
# and shards, its listing, copy or shards checked.
row() {
  local how=$1 name=$2 runnerUsed=$runner folder=$shards options=()
  # Shell functions run in no process of their own to trace.
  case $how:$name in traced:bare-shards | traced:cp+sync) return 0 ;; esac
  case $name in
    certlist) "$how" "$work/certlist.out" "$work/$name" "$tool" ;;
    bare-shards)
      "$how" "$work/runner.out" "$work/$name" bareShards "$shards"
      cmp -s "$work/certlist.out" "$work/runner.out" || { echo "xargs on $shards: listing differs" >&2; exit 1; }
      ;;
    sharded | held | progress | "$baseline")
      # Every shard listed: no verdict held from an earlier run. "sharded" and "held" are the
      # same command, one row beside certlist, one beside the runner before.
      [ "$name" != "$baseline" ] || { runnerUsed=$work/baseline/certlist-parallel && folder=$baseShards; }
      [ "$name" != progress ] || options=(--progress)
      rm -rf "$folder/results"
      "$how" "$work/runner.out" "$work/$name" "$runnerUsed" "${options[@]}" --jobs "$jobs" "$folder" 2>/dev/null
      cmp -s "$work/certlist.out" "$work/runner.out" || { echo "$name on $folder: listing differs" >&2; exit 1; }
      ;;
    resumed)
      # Every verdict held: the run checks them all and writes the listing.
      [ -d "$shards/results" ] || "$runner" --jobs "$jobs" "$shards" >/dev/null
      "$how" "$work/runner.out" "$work/$name" "$runner" --jobs "$jobs" "$shards"
      cmp -s "$work/certlist.out" "$work/runner.out" || { echo "resumed on $shards: listing differs" >&2; exit 1; }
      ;;
    split+runner)
      "$how" "$work/runner.out" "$work/$name" "$runner" --jobs "$jobs" --shard-size "$shardSize" "$input"
      cmp -s "$work/certlist.out" "$work/runner.out" || { echo "runner on $input: listing differs" >&2; exit 1; }
      ;;
    cp | cp+sync)
      local copy=cp
      [ "$name" = cp ] || copy=durableCopy
      "$how" /dev/null "$work/$name" "$copy" "$input" "$work/copy.der"
      cmp -s "$input" "$work/copy.der" || { echo "$name: copy differs" >&2; exit 1; }
      rm -f "$work/copy.der"
      ;;
    split)
      "$how" /dev/null "$work/$name" "$split" --shard-size "$shardSize" "$input" "$work/split-out"
      cat "$work"/split-out/[0-9]*/cert.der | cmp -s "$input" - || { echo "split: shards differ from $input" >&2; exit 1; }
      rm -rf "$work/split-out"
      ;;
  esac
}

echo "jobs: $jobs of $(nproc) cores; load average $(load) (1, 5, 15 min) before"
echo "ratio: median wall time / certlist's (listing rows), / cp's (cp+sync, split), / the $baseline" \
  "runner's (held, progress and resumed rows); cpu s: user + system; processes: started by one run" \
  "(one untimed run under strace, its own process included), and that over the shards"
printf '%-9s %8s %-6s %7s %-13s %9s %8s %7s %8s %9s %7s\n' certs "file MB" shard shards program "median s" \
  "MB/s" ratio "cpu s" processes /shard
for count in "${counts[@]}"; do
  input=$work/cert-$count-$seed-$ecKeys.der
  [ -f "$input" ] || "$build/bench/make_workload" "$count" "$seed" "$input" "$ecKeys" >/dev/null
  ln -sf "$input" "$work/run/cert.der"
  size=$(stat -L -c %s "$input")
  shardSize=${SHARD_SIZE:-}
  [ -n "$shardSize" ] || { [ "$count" -le 200000 ] && shardSize=16M || shardSize=64M; }
  shards=$work/shards-$count-$seed-$ecKeys-$shardSize
  # Shards kept (KEEP=1) by a splitter before the manifest's second form are split again.
  [ "$(head -n 1 "$shards/shards" 2>/dev/null)" = "certlist shards 2" ] ||
    { rm -rf "$shards" && "$split" --shard-size "$shardSize" "$input" "$shards"; }
  shardCount=$(sed -n 's/^count //p' "$shards/shards")

  if [[ " ${programs[*]} " == *" $baseline "* ]]; then
    baseShards=$shards
    if [ "$oldManifest" = yes ]; then
      # The same shard files, hard-linked, under the manifest the runner before reads.
      baseShards=$work/baseline-shards
      rm -rf "$baseShards" && mkdir "$baseShards"
      cp -al "$shards"/[0-9]* "$baseShards/"
      printf 'certlist shards\ncount %s\noctets %s\n' "$shardCount" "$(sed -n 's/^octets //p' "$shards/shards")" \
        >"$baseShards/shards"
    fi
  fi

  # The reference listing (this also warms the page cache).
  (cd "$work/run" && "$tool" >"$work/certlist.out")
  rm -f "$work"/*.seconds "$work"/*.cpu "$work"/*.processes
  for ((run = 0; run < runs; run++)); do
    # Rotate which goes first, so none always runs on a just-warmed machine.
    names=("${programs[@]}")
    shift=$((run % ${#names[@]}))
    order=("${names[@]:shift}" "${names[@]:0:shift}")
    for name in "${order[@]}"; do
      row measure "$name"
    done
  done
  if [ "$trace" = yes ]; then
    for name in "${programs[@]}"; do
      row traced "$name"
    done
  fi
  for name in "${programs[@]}"; do
    seconds=$(median <"$work/$name.seconds")
    baseSeconds=$(median <"$work/$(baseOf "$name").seconds")
    cpu=$(median <"$work/$name.cpu")
    processes=-
    [ ! -f "$work/$name.processes" ] || read -r processes <"$work/$name.processes"
    awk -v count="$count" -v size="$size" -v shard="$shardSize" -v shards="$shardCount" -v name="$name" \
      -v s="$seconds" -v b="$baseSeconds" -v cpu="$cpu" -v processes="$processes" 'BEGIN {
        printf "%-9d %8.1f %-6s %7d %-13s %9.3f %8.1f %7.3f %8.3f", count, size / 1e6, shard, shards,
          name, s, size / 1e6 / s, s / b, cpu
        if (processes == "-") printf " %9s %7s\n", "-", "-"
        else if (name ~ /^(certlist|cp|split)$/) printf " %9d %7s\n", processes, "-"
        else printf " %9d %7.1f\n", processes, processes / shards }'
  done
done
echo "load average $(load) after"
