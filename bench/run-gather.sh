#!/usr/bin/env bash
# certlist-gather's throughput on PEM text against GNU base64 -d over the same base64 (the floor
# for decoding) and a plain copy of the PEM file, on a generated workload written as PEM (64
# characters a line, as trust bundles are); then the old recipe (awk cuts the bundle into one
# file per certificate, one openssl x509 per file) against certlist-gather on a smaller bundle.
# Prints medians, MB of PEM per second, peak RSS and ratios to base64 -d.
#   bench/run-gather.sh [COUNT [OPENSSL_COUNT]]   (defaults: 1000000 10000)
# Environment: RUNS (runs of each program, default 3), SEED (default 1), WORK (where the
# workloads go, default build-bench/gather; 1,000,000 certificates take 1.5 GB of DER, 2.1 GB of
# PEM, 2 GB of base64 and as much again for each output), KEEP=1 keeps them.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
seed=${SEED:-1}
count=${1:-1000000}
opensslCount=${2:-10000}
build=build-bench
work=${WORK:-$build/gather}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCERTLIST_BENCHMARKS=ON -DCERTLIST_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target certlist-gather make_workload make_pem >/dev/null
gather=$(pwd)/$build/certlist-gather
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"/out.* "$work"/*.der "$work"/*.pem "$work"/*.b64 "$work"/split' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure NAME COMMAND...: appends wall seconds and peak RSS (KiB) to NAME.seconds, NAME.rss.
measure() {
  local name=$1
  shift
  rm -f "$work"/out.*
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/time" "$@"
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }' >>"$work/$name.seconds"
  tail -n 1 "$work/time" >>"$work/$name.rss"
}

# workload COUNT: the DER bundle, its PEM and its bare base64, made once.
workload() {
  local n=$1 der=$work/cert-$1-$seed.der
  [ -f "$der" ] || "$build/bench/make_workload" "$n" "$seed" "$der" >/dev/null
  [ -f "$work/cert-$n.pem" ] || "$build/bench/make_pem" "$der" "$work/cert-$n.pem"
  [ -f "$work/cert-$n.b64" ] || "$build/bench/make_pem" --base64 "$der" "$work/cert-$n.b64"
}

# report NAME PEM_OCTETS BASE_SECONDS: one row.
report() {
  awk -v name="$1" -v size="$2" -v s="$(median <"$work/$1.seconds")" \
    -v rss="$(median <"$work/$1.rss")" -v base="$3" 'BEGIN {
      printf "%-22s %9.3f %9.1f %9.1f %8.3f\n", name, s, size / 1e6 / s, rss / 1024, s / base }'
}

workload "$count"
der=$work/cert-$count-$seed.der
pem=$work/cert-$count.pem
b64=$work/cert-$count.b64
# The gather must give the workload back exactly; this also warms the page cache.
"$gather" -o "$work/out.der" "$pem"
cmp -s "$work/out.der" "$der" || { echo "gathered octets differ from the workload" >&2; exit 1; }
base64 -d "$b64" | cmp -s - "$der" || { echo "base64 -d differs from the workload" >&2; exit 1; }

rm -f "$work"/*.seconds "$work"/*.rss
for ((run = 0; run < runs; run++)); do
  measure base64-d sh -c 'base64 -d "$1" >"$2"' - "$b64" "$work/out.b64.der"
  measure certlist-gather "$gather" -o "$work/out.der" "$pem"
  measure certlist-gather-stdout sh -c '"$1" -o - "$2" >"$3"' - "$gather" "$pem" "$work/out.stdout.der"
  measure cp cp "$pem" "$work/out.pem"
done
pemSize=$(stat -c %s "$pem")
baseSeconds=$(median <"$work/base64-d.seconds")
echo "$count certificates: DER $(($(stat -c %s "$der") / 1000000)) MB, PEM $((pemSize / 1000000)) MB;" \
  "median of $runs runs; MB/s of PEM; ratio to base64 -d"
printf '%-22s %9s %9s %9s %8s\n' program "median s" "MB/s" "RSS MiB" ratio
for name in base64-d certlist-gather certlist-gather-stdout cp; do
  report "$name" "$pemSize" "$baseSeconds"
done
echo "certlist-gather -o FILE flushes FILE to the storage device before renaming it;" \
  "certlist-gather-stdout (-o -) and base64 -d do not"

# The old recipe on a smaller bundle: one openssl process per certificate.
if [ "$opensslCount" -gt 0 ]; then
  workload "$opensslCount"
  small=$work/cert-$opensslCount.pem
  rm -f "$work"/*.seconds "$work"/*.rss
  measure certlist-gather "$gather" -o "$work/out.der" "$small"
  rm -rf "$work/split"
  mkdir "$work/split"
  measure openssl-loop sh -c 'cd "$1" &&
    awk '\''/-----BEGIN CERTIFICATE-----/ { n++; f = sprintf("cert-%05d.pem", n) } f { print > f } /-----END CERTIFICATE-----/ { close(f); f = "" }'\'' "$2" &&
    for f in cert-*.pem; do openssl x509 -in "$f" -outform DER; done > "$3"' - \
    "$work/split" "$small" "$work/out.openssl.der"
  echo "$opensslCount certificates, one run each: the README's former awk and openssl loop"
  printf '%-22s %9s\n' program seconds
  for name in certlist-gather openssl-loop; do
    printf '%-22s %9.3f\n' "$name" "$(median <"$work/$name.seconds")"
  done
  awk -v a="$(median <"$work/openssl-loop.seconds")" -v b="$(median <"$work/certlist-gather.seconds")" \
    'BEGIN { printf "openssl loop / certlist-gather: %.0f x\n", a / b }'
fi
