#!/usr/bin/env bash
# certlist-gather --ct-log URL --ct-api rfc6962 against made-up logs that make_ct_log writes as
# tiles and the tests' HTTP server answers as RFC 6962 logs (get-sth, get-entries with a cap
# smaller than asked, get-proof-by-hash, get-sth-consistency, computed from the same files by its
# own Merkle tree), its data tiles 404 unless the server serves them too:
# ct_rfc6962_test.sh SOURCE_DIR GATHER MAKE_CT_LOG [RUNNER...]
#
# A log of 1,000 entries (every fifth a precertificate) gathers whole and by ranges whose ends
# fall anywhere (inside an answer, at its edges, the first and the last entry), under caps of
# 100 and 7 entries an answer, octet for octet equal to the same log read as tiles, and so does
# the log whose server serves its data tiles too, read from them; --verbose says which way. A
# log that
# grew gathers the entries after a saved tree head, proven by a consistency proof, and writes
# the tree head it read for the next run. A log list of both kinds of logs names them by
# description and by log_id, --list-logs prints them, and a retired log named by its description
# or a name the list does not hold is refused, the latter with the nearest names. A tampered entry, a wrong audit path, a wrong
# consistency proof, an answer with more entries than asked or none, another log's key and a
# folder are refused with status 1, the message naming what is wrong, and FILE as it was; so is
# a data tile that disagrees with the tree head, not read through get-entries instead.
set -euo pipefail

# shellcheck source=tests/support/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
if (($# < 3)); then
  echo "usage: $0 SOURCE_DIR GATHER MAKE_CT_LOG [RUNNER...]" >&2
  exit 64
fi
source_dir=$(cd "$1" && pwd)
gather=$(realpath "$2")
make_ct_log=$(realpath "$3")
shift 3
runner=("$@")
support=$source_dir/tests/support

make_scratch "${TMPDIR:-/tmp}"
cd "$scratch"

run() { "${runner[@]}" "$@"; }

# start_server NAME ARGUMENTS... and ${ports[NAME]}: the tests' HTTP server, until the test ends.
# shellcheck source=tests/support/http_server.sh
source "$support/http_server.sh"

step "writing the logs"
mkdir served
ranges=(0-0 99-100 255-256 300-700 1-998 999-999)
slices=()
for range in "${ranges[@]}"; do slices+=(--slice "$range"); done
make_log() {
  local name=$1
  shift
  run "$make_ct_log" "served/$name" "$@" 2>make_ct_log.err ||
    give_up "make_ct_log $name: $(cat make_ct_log.err)"
}
make_log main --entries 1000 --precert-every 5 "${slices[@]}"
# grown: 1,100 entries, its tree head at 1,050, and one saved earlier at 1,000.
make_log grown --entries 1100 --checkpoint-size 1050 --old-checkpoint 1000 --slice 1000-1049
make_log other --entries 10
python3 "$support/rfc6962_answers.py" sth served/grown/checkpoint-1000 >grown-1000.json

step "starting the servers"
logs=(--rfc6962 /main/log --rfc6962 /grown/log)
start_server plain --root served "${logs[@]}" --rfc6962-cap 100
start_server small --root served "${logs[@]}" --rfc6962-cap 7
faults=(tampered-entry wrong-path wrong-consistency extra-entry no-entries no-entry-and-proof)
for fault in "${faults[@]}"; do
  start_server "$fault" --root served "${logs[@]}" --rfc6962-cap 100 --rfc6962-fault "$fault"
done
# The same logs serving their data tiles too; one of them with one entry of tile 001 changed.
start_server tiled --root served "${logs[@]}" --rfc6962-cap 100 --rfc6962-tiles
start_server tampered-tile --root served "${logs[@]}" --rfc6962-cap 100 --rfc6962-tiles \
  --rfc6962-fault tampered-tile
url() { echo "http://127.0.0.1:${ports[$1]}/$2/log"; }
main_key=$(cat served/main/key.b64)
grown_key=$(cat served/grown/key.b64)

# expect_gathers and expect_refused; a refusal waits out no retry.
# shellcheck source=tests/support/gather_expectations.sh
source "$support/gather_expectations.sh"
refused_options=(--ct-patience 2s)

step "gathering"
# The same log as tiles: what both APIs must give.
expect_gathers "tiles" served/main/expected.der --ct-log served/main/log --ct-key "$main_key"
for server in plain small; do
  expect_gathers "whole log, $server answers" served/main/expected.der \
    --ct-log "$(url "$server" main)" --ct-api rfc6962 --ct-key "$main_key"
  for range in "${ranges[@]}"; do
    expect_gathers "entries $range, $server answers" "served/main/expected-$range.der" \
      --ct-log "$(url "$server" main)" --ct-api rfc6962 --ct-key "$main_key" --entries "$range"
  done
done
# From its data tiles: whole and by the same ranges, ends inside tiles and at their edges.
expect_gathers "whole log, from its data tiles" served/main/expected.der \
  --ct-log "$(url tiled main)" --ct-api rfc6962 --ct-key "$main_key"
for range in "${ranges[@]}"; do
  expect_gathers "entries $range, from its data tiles" "served/main/expected-$range.der" \
    --ct-log "$(url tiled main)" --ct-api rfc6962 --ct-key "$main_key" --entries "$range"
done
checks=$((checks + 1))
if grep -qF '/main/log/ct/v1/get-entries?' tiled.requests; then
  fail "a log that serves its data tiles was asked for get-entries"
elif ! grep -qF ' /main/log/tile/data/003.p/232' tiled.requests; then
  fail "the partial data tile at the tree's end was not read"
fi
# --verbose says which way.
for way in "tiled|from its data tiles" "plain|through get-entries"; do
  checks=$((checks + 1))
  outcome gather run "$gather" -o out.der --verbose --ct-log "$(url "${way%%|*}" main)" \
    --ct-api rfc6962 --ct-key "$main_key" --entries 300-700
  if [[ $(cat gather.status) != 0 ]]; then
    fail "--verbose, ${way%%|*}: status $(cat gather.status): $(cat gather.err)"
  elif ! grep -qF ": reading entries ${way#*|}" gather.err; then
    fail "--verbose, ${way%%|*}: does not say it reads ${way#*|}: $(cat gather.err)"
  fi
done
# A log that does not serve get-entry-and-proof: its audit paths asked for by hash.
for range in 300-700 1-998; do
  expect_gathers "entries $range without get-entry-and-proof" "served/main/expected-$range.der" \
    --ct-log "$(url no-entry-and-proof main)" --ct-api rfc6962 --ct-key "$main_key" --entries "$range"
done
checks=$((checks + 1))
grep -qF ' /main/log/ct/v1/get-proof-by-hash?hash=' no-entry-and-proof.requests ||
  fail "no audit path was asked for by hash where get-entry-and-proof is not served"
# The cap honoured: asked again from where each answer stopped, never past it.
checks=$((checks + 1))
asked=$(grep -c ' /main/log/ct/v1/get-entries?start=0&end=' small.requests || true)
((asked >= 2)) || fail "the first get-entries of the small cap was not asked again: $asked"

# Following: the entries after a saved tree head, its tree proven to extend it; the tree head
# read saved for the next run, which then finds nothing new.
expect_gathers "after a saved tree head" served/grown/expected-1000-1049.der \
  --ct-log "$(url plain grown)" --ct-api rfc6962 --ct-key "$grown_key" \
  --ct-since grown-1000.json --ct-save-checkpoint grown-1050.json
checks=$((checks + 1))
grep -qF '"tree_size": 1050' grown-1050.json || fail "the tree head read was not saved"
checks=$((checks + 1))
grep -qF 'get-sth-consistency?first=1000&second=1050' plain.requests ||
  fail "no consistency proof was asked for"
checks=$((checks + 1))
outcome gather run "$gather" -o out.der --verbose --ct-log "$(url plain grown)" \
  --ct-api rfc6962 --ct-key "$grown_key" --ct-since grown-1050.json
if [[ $(cat gather.status) != 0 ]]; then
  fail "nothing new after the saved tree head: status $(cat gather.status): $(cat gather.err)"
elif ! grep -qF 'no new entries' gather.err; then
  fail "nothing new after the saved tree head: $(cat gather.err)"
fi

step "a log list"
# Both kinds of logs: main as an RFC 6962 log, grown as a tiled one (at its monitoring_url; its
# submission_url leads nowhere), other retired.
python3 - "$(url plain main)/" "$(url tiled grown)/" "$main_key" "$grown_key" \
  "$(cat served/other/key.b64)" >list.json <<'PYTHON'
import base64, hashlib, json, sys
main_url, grown_url, main_key, grown_key, other_key = sys.argv[1:]
def log_id(key):
    return base64.b64encode(hashlib.sha256(base64.b64decode(key)).digest()).decode()
state = lambda name: {name: {"timestamp": "2026-01-01T00:00:00Z"}}
print(json.dumps({"version": "3.0", "operators": [
    {"name": "Test", "logs": [
        {"description": "Test Main", "log_id": log_id(main_key), "key": main_key,
         "url": main_url, "mmd": 86400, "state": state("usable")},
        {"description": "Test Other", "log_id": log_id(other_key), "key": other_key,
         "url": "http://127.0.0.1:1/other/", "state": state("retired")}],
     "tiled_logs": [
        {"description": "Test Grown", "log_id": log_id(grown_key), "key": grown_key,
         "submission_url": "http://127.0.0.1:1/submit/", "monitoring_url": grown_url,
         "state": state("usable")}]}]}))
PYTHON
grown_id=$(python3 -c 'import base64, hashlib, sys
print(base64.b64encode(hashlib.sha256(base64.b64decode(sys.argv[1])).digest()).decode())' \
  "$grown_key")
expect_gathers "an RFC 6962 log by its description" served/main/expected.der \
  --ct-log-list list.json --ct-log "Test Main"
expect_gathers "a tiled log by its log_id" served/grown/expected.der \
  --ct-log "$grown_id" --ct-log-list list.json
checks=$((checks + 1))
outcome list run "$gather" --ct-log-list list.json --list-logs
expected_lines="Test Main	rfc6962	usable	$(url plain main)/
Test Other	rfc6962	retired	http://127.0.0.1:1/other/
Test Grown	static	usable	$(url tiled grown)/"
[[ $(cat list.status) == 0 && $(tr -d '\r' <list.out) == "$expected_lines" ]] ||
  fail "--list-logs: status $(cat list.status): $(cat list.out list.err)"
expect_refused "a retired log by its description" "the log is retired in list.json" \
  --ct-log-list list.json --ct-log "Test Other"
expect_refused "a name the list does not hold" \
  "--ct-log Test: no log of list.json is named so; the nearest: Test Main, Test Other, Test Grown" \
  --ct-log-list list.json --ct-log "Test"

step "refusing"
expect_refused "a tampered entry" "do not hash into the root of its signed tree of 1000 entries" \
  --ct-log "$(url tampered-entry main)" --ct-api rfc6962 --ct-key "$main_key"
# The wrong node is each path's top one, the root's other child: it counts, and is refused,
# where it stands right of the range's last entry (100-400) or left of its first (600-700).
for range in 100-400 600-700; do
  expect_refused "a wrong audit path, entries $range" "do not hash into the root" \
    --ct-log "$(url wrong-path main)" --ct-api rfc6962 --ct-key "$main_key" --entries "$range"
done
# A data tile whose entries are not those the tree hashed: refused naming it and the entries
# read from it; the entries of the other tiles still read from them.
expect_refused "a tampered data tile" \
  "tile/data/001: entries 256-511 do not hash into the root of its signed tree of 1000 entries" \
  --ct-log "$(url tampered-tile main)" --ct-api rfc6962 --ct-key "$main_key"
expect_refused "a tampered data tile, entries 200-300" \
  "tile/data/001: entries 256-300 do not hash into the root" \
  --ct-log "$(url tampered-tile main)" --ct-api rfc6962 --ct-key "$main_key" --entries 200-300
checks=$((checks + 1))
if grep -qF '/main/log/ct/v1/get-entries?' tampered-tile.requests; then
  fail "a log whose data tile disagrees was read through get-entries instead"
fi
expect_gathers "entries 0-0 beside a tampered data tile" served/main/expected-0-0.der \
  --ct-log "$(url tampered-tile main)" --ct-api rfc6962 --ct-key "$main_key" --entries 0-0
expect_refused "a wrong consistency proof" \
  "the saved tree of 1000 entries does not come back from the consistency proof" \
  --ct-log "$(url wrong-consistency grown)" --ct-api rfc6962 --ct-key "$grown_key" \
  --ct-since grown-1000.json
expect_refused "more entries than asked" "get-entries?start=0&end=9: more than the 10 entries" \
  --ct-log "$(url extra-entry main)" --ct-api rfc6962 --ct-key "$main_key" --entries 0-9
expect_refused "no entries" "get-entries?start=0&end=999: no entries, where entries 0-999" \
  --ct-log "$(url no-entries main)" --ct-api rfc6962 --ct-key "$main_key"
expect_refused "another log's key" "get-sth: the log's signature does not verify" \
  --ct-log "$(url plain main)" --ct-api rfc6962 --ct-key "$(cat served/other/key.b64)"
expect_refused "a saved tree head of another log" "grown-1000.json: get-sth:" \
  --ct-log "$(url plain main)" --ct-api rfc6962 --ct-key "$main_key" --ct-since grown-1000.json
expect_refused "a folder" "--ct-api rfc6962 reads a log at an https:// or http:// URL" \
  --ct-log served/main/log --ct-api rfc6962 --ct-key "$main_key"

finish ct_rfc6962_test
