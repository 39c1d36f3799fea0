#!/usr/bin/env bash
# Reading a Certificate Transparency log: a made-up static-ct-api log of COUNT entries (one in
# four a precertificate; tests/fixtures/make_ct_log.cpp) served on 127.0.0.1 by the tests' HTTP
# server, data tiles gzip-encoded. Rows:
#   curl             curl alone fetching the very tiles certlist-gather fetched (the server's
#                    request log of a first gather), six at a time, decoded, thrown away: the
#                    floor for fetching
#   certlist-gather  --ct-log over the whole log, verification included, to a file
#   gather+certlist  certlist-gather, then certlist on what it wrote
#   sharded          certlist-parallel --ct-log on JOBS cores (default: all), the same listing
#   follow 1%        one step of following the log: --ct-since a checkpoint of the log one per
#                    cent smaller (COUNT * 100 / 101 entries), the proof that the log extends it,
#                    the new entries gathered and the checkpoint saved; its ratio to
#                    certlist-gather, the whole log
#   curl get-entries curl alone fetching the very get-entries batches that certlist-gather
#                    --ct-api rfc6962 asked for (the request log of a first gather) from the same
#                    log answered as an RFC 6962 log (get-entries capped at 1,000 entries, no
#                    tiles, no request log), four at a time, thrown away: the floor for fetching
#                    that way
#   get-entries      certlist-gather --ct-api rfc6962 over the whole log through get-entries and
#                    its proofs, verification included, to a file; its ratio to curl get-entries
#   64 MiB tiles     certlist-gather against a hostile server of the same log whose data tiles
#                    are 64 MiB of zeros each, the cap of one answer: the peak memory while they
#                    come, twelve asked for at once (the gather fails at the first tile's entry 0)
# Prints medians of wall time, peak RSS of the row's largest process (for sharded, the runner's
# own: its jobs are separate processes) and the ratios to curl (fetching rows) and to
# gather+certlist (sharded). Every listing must equal gather+certlist's octet for octet, and the
# follow step's output the new entries'.
#   bench/run-ct-log.sh [COUNT]   (default 1000000)
# Environment: RUNS (default 3), JOBS, WORK (default build-bench/ct-log; a log of 1,000,000
# entries takes about 1.5 GB), KEEP=1 keeps the log for a later run.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
count=${1:-1000000}
jobs=${JOBS:-$(nproc)}
build=build-bench
work=${WORK:-$build/ct-log}

command -v curl >/dev/null || { echo "curl is missing: apt-get install curl" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is missing: apt-get install python3" >&2; exit 2; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCERTLIST_BENCHMARKS=ON -DCERTLIST_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target certlist certlist-gather certlist-shards bench_make_ct_log >/dev/null
tool=$(pwd)/$build/certlist
gather=$(pwd)/$build/certlist-gather
runner=$(pwd)/$build/certlist-parallel
mkdir -p "$work"
work=$(cd "$work" && pwd)
server=
hugeServer=
apiServer=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$hugeServer" ] || kill "$hugeServer" 2>/dev/null || true
  [ -z "$apiServer" ] || kill "$apiServer" 2>/dev/null || true
  rm -rf "$work/run" "$work/cert.der" "$work"/*.seconds "$work"/*.rss "$work"/out.* "$work/time" "$work/port" \
    "$work/requests" "$work/curl.cfg" "$work/port-huge" \
    "$work/port-api" "$work/port-api-log" "$work/requests-api" "$work/curl-api.cfg"
  [ "${KEEP:-0}" = 1 ] || rm -rf "$work/log-$count"
}
trap cleanup EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure NAME COMMAND...: appends wall seconds and peak RSS (KiB) to NAME.seconds, NAME.rss.
measure() {
  local name=$1
  shift
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/time" "$@"
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }' >>"$work/$name.seconds"
  tail -n 1 "$work/time" >>"$work/$name.rss"
}

log=$work/log-$count
# The log as it was one per cent ago, for the follow row.
old=$((count * 100 / 101))
if [ ! -f "$log/key.b64" ] || [ ! -f "$log/checkpoint-$old" ]; then
  start=$EPOCHREALTIME
  "$build/bench/make_ct_log" "$log" --entries "$count" --old-checkpoint "$old" \
    --slice "$old-$((count - 1))" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" -v n="$count" \
    'BEGIN { printf "made a log of %d entries in %.1f s\n", n, b - a }'
fi
key=$(cat "$log/key.b64")

# The server reads its standard input from this script, and stops when the script's end closes
# it, or after an hour.
exec {serverInput}> >(exec python3 tests/support/http_test_server.py --root "$log/log" \
  --port-file "$work/port" --gzip-under tile/data/ --request-log "$work/requests" \
  --max-seconds 3600 >/dev/null)
server=$!
for ((wait = 0; wait < 100; wait++)); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
[ -s "$work/port" ] || { echo "the HTTP server did not start" >&2; exit 1; }
url=http://127.0.0.1:$(cat "$work/port")/

exec {hugeInput}> >(exec python3 tests/support/http_test_server.py --root "$log/log" \
  --port-file "$work/port-huge" --large-under tile/data/ 67108864 --max-seconds 3600 >/dev/null)
hugeServer=$!
for ((wait = 0; wait < 100; wait++)); do
  [ -s "$work/port-huge" ] && break
  sleep 0.1
done
[ -s "$work/port-huge" ] || { echo "the hostile HTTP server did not start" >&2; exit 1; }
hugeUrl=http://127.0.0.1:$(cat "$work/port-huge")/

# The same log as an RFC 6962 log answers it (its answers made in Python from the tiles, which
# it does not serve): get-entries, the proofs and get-sth. start_api PORT_FILE [OPTION...] starts
# one and sets apiServer and apiUrl. The timed one logs no requests: the log's lines are written
# under the lock the answers are made under, which holds up every answer but the one being made.
start_api() {
  local portFile=$1
  shift
  exec {apiInput}> >(exec python3 tests/support/http_test_server.py --root "$log" --rfc6962 /log \
    --rfc6962-cap 1000 --not-found-containing /tile/ --port-file "$portFile" \
    --max-seconds 3600 "$@" >/dev/null)
  apiServer=$!
  for ((wait = 0; wait < 100; wait++)); do
    [ -s "$portFile" ] && break
    sleep 0.1
  done
  [ -s "$portFile" ] || { echo "the RFC 6962 HTTP server did not start" >&2; exit 1; }
  apiUrl=http://127.0.0.1:$(cat "$portFile")/log
}

# A first gather: checks the octets and gives the tiles that curl fetches.
"$gather" --ct-log "$url" --ct-key "$key" -o "$work/cert.der"
cmp -s "$work/cert.der" "$log/expected.der" || { echo "gathered octets differ from the log's" >&2; exit 1; }
awk -v url="$url" '$1 == 200 { print "url = \"" url substr($2, 2) "\""; print "output = \"/dev/null\"" }' \
  "$work/requests" >"$work/curl.cfg"
tiles=$(grep -c '^url' "$work/curl.cfg")
# A first gather through get-entries, from a server that logs requests: checks the octets and
# gives the batches that curl fetches from the timed server.
start_api "$work/port-api-log" --request-log "$work/requests-api"
"$gather" --ct-log "$apiUrl" --ct-api rfc6962 --ct-key "$key" -o "$work/cert.der"
cmp -s "$work/cert.der" "$log/expected.der" ||
  { echo "octets gathered through get-entries differ from the log's" >&2; exit 1; }
kill "$apiServer"
start_api "$work/port-api"
awk -v url="$apiUrl" '$1 == 200 && $2 ~ /get-entries/ {
    print "url = \"" url substr($2, 5) "\""; print "output = \"/dev/null\"" }' \
  "$work/requests-api" >"$work/curl-api.cfg"
batches=$(grep -c '^url' "$work/curl-api.cfg")
# The timed server reads the log's entries once, here.
"$gather" --ct-log "$apiUrl" --ct-api rfc6962 --ct-key "$key" -o "$work/cert.der"
(cd "$work" && "$tool" >out.listing)

rm -f "$work"/*.seconds "$work"/*.rss
for ((run = 0; run < runs; run++)); do
  measure curl curl --silent --show-error --no-progress-meter --fail --compressed --parallel --parallel-max 6 \
    --config "$work/curl.cfg"
  measure certlist-gather "$gather" --ct-log "$url" --ct-key "$key" -o "$work/out.der"
  measure gather+certlist sh -c 'cd "$1" && "$2" --ct-log "$3" --ct-key "$4" -o cert.der &&
    "$5" >out.gathered' - "$work" "$gather" "$url" "$key" "$tool"
  cmp -s "$work/out.gathered" "$work/out.listing" || { echo "gather+certlist differs" >&2; exit 1; }
  rm -rf "$work/run"
  measure sharded sh -c '"$1" --jobs "$2" --ct-log "$3" --ct-key "$4" >"$5"' - "$runner" "$jobs" \
    "$url" "$key" "$work/out.sharded"
  cmp -s "$work/out.sharded" "$work/out.listing" || { echo "the sharded listing differs" >&2; exit 1; }
  cp "$log/checkpoint-$old" "$work/out.since"
  measure "follow 1%" "$gather" --ct-log "$url" --ct-key "$key" --ct-since "$work/out.since" \
    --ct-save-checkpoint "$work/out.since" -o "$work/out.followed"
  cmp -s "$work/out.followed" "$log/expected-$old-$((count - 1)).der" ||
    { echo "the follow step's octets differ from the new entries'" >&2; exit 1; }
  measure "curl get-entries" curl --silent --show-error --no-progress-meter --fail --globoff \
    --parallel --parallel-max 4 --config "$work/curl-api.cfg"
  measure get-entries "$gather" --ct-log "$apiUrl" --ct-api rfc6962 --ct-key "$key" -o "$work/out.der"
  cmp -s "$work/out.der" "$log/expected.der" || { echo "get-entries gathered other octets" >&2; exit 1; }
  # Refused (status 1) at the first tile's first entry; any other end is a fault.
  measure 64MiB-tiles sh -c '"$1" --ct-log "$2" --ct-key "$3" -o "$4" 2>/dev/null; [ $? = 1 ]' - \
    "$gather" "$hugeUrl" "$key" "$work/out.huge"
done

echo "$count entries, $tiles tiles fetched, $batches get-entries batches, follow from $old; median of $runs runs; load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-18s %9s %9s %8s\n' row "median s" "RSS MiB" ratio
row() {
  awk -v name="$1" -v s="$(median <"$work/$1.seconds")" -v rss="$(median <"$work/$1.rss")" \
    -v base="$(median <"$work/$2.seconds")" 'BEGIN {
      printf "%-18s %9.3f %9.1f %8.3f\n", name, s, rss / 1024, s / base }'
}
row curl curl
row certlist-gather curl
row gather+certlist curl
row sharded gather+certlist
row "follow 1%" certlist-gather
row "curl get-entries" "curl get-entries"
row get-entries "curl get-entries"
awk -v rss="$(median <"$work/64MiB-tiles.rss")" -v s="$(median <"$work/64MiB-tiles.seconds")" \
  'BEGIN { printf "%-18s %9.3f %9.1f %8s\n", "64 MiB tiles", s, rss / 1024, "-" }'
