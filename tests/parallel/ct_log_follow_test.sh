#!/usr/bin/env bash
# certlist-parallel following a log: --ct-since and --ct-save-checkpoint against made-up
# static-ct-api logs that make_ct_log writes under one key, served on 127.0.0.1 by the tests'
# HTTP server from a folder that changes between runs, listed in shards of one data tile by jobs
# on this machine. The log grows from 1,000 entries to 2,000 and 2,900: the first run lists it
# whole and saves its checkpoint, the next ones list exactly the new entries (the outcome of one
# certlist run over what certlist-gather gathers of them) and move the saved checkpoint on, with
# --ct-entries the lines certlist-gather writes for them, and a run with nothing new lists
# nothing, status 0, the checkpoint saved, the entries file empty. With --keep-shards, the
# same command again resumes its plan without a request to the log, and a plan made from an
# earlier saved checkpoint is replaced (--verbose says so). A rollback, a tree of the saved size
# with another root and a data tile of the new entries missing are refused with status 1,
# nothing listed, the saved checkpoint and the entries file as they were.
#
# The same logs answered as RFC 6962 logs (get-sth, get-entries under a cap of 100, the proofs)
# by a server of their own, one URL each: listed whole and followed (--ct-since) with their
# get-sth answers pinned and saved, the listings and entries files those of the tiles, kept shards
# resumed without a request; a log list of both kinds, each chosen by name; and a fork, a
# rollback, a tampered entry, a tree head with no entries behind it and a folder refused with
# status 1, nothing listed, FILE as it was.
#
#   tests/parallel/ct_log_follow_test.sh BUILD_DIR MAKE_CT_LOG
set -euo pipefail

if (($# != 2)); then
  echo "usage: $0 BUILD_DIR MAKE_CT_LOG" >&2
  exit 64
fi
# shellcheck source=tests/parallel/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
programs_under_test "$1"
make_ct_log=$(realpath "$2")
[[ -x $build/certlist-gather ]] || give_up "$build/certlist-gather is not built"
[[ -x $make_ct_log ]] || give_up "$make_ct_log is not built"
command -v python3 >/dev/null || skip "no python3 for the HTTP server"

make_scratch "${TMPDIR:-/tmp}"
cd "$scratch"

# --- The logs ----------------------------------------------------------------------------------

step "writing the logs"
# make_log NAME OPTIONS...: make_ct_log writes the log NAME under logs/, under the one key.
make_log() {
  local name=$1
  shift
  "$make_ct_log" "logs/$name" --key-file key.sexp "$@" >/dev/null 2>make_ct_log.err ||
    give_up "make_ct_log $name: $(cat make_ct_log.err)"
}
make_log 1000 --entries 1000
make_log 2000 --entries 2000 --slice 1000-1999
make_log 2900 --entries 2900 --slice 2000-2899
make_log fork-2900 --entries 2900 --fork-at 100
make_log 3500 --entries 3500
key=$(cat logs/1000/key.b64)
for name in 1000 2000 2900; do cp "logs/$name/log/checkpoint" "at-$name"; done

# serve NAME: the log that the server's /log/ shows from now on.
mkdir served
serve() {
  rm -rf served/log
  cp -R "logs/$1/log" served/log
}

# The tests' HTTP server on a port of its choosing, until the test ends.
# shellcheck source=tests/support/http_server.sh
source "$root/tests/support/http_server.sh"
start_server server --root served --gzip-under /log/tile/data/
url=http://127.0.0.1:${ports[server]}/log/

# One certlist run over each range's certificates, the outcomes to match.
one_run logs/1000/expected.der "$scratch/whole-1000"
one_run logs/2000/expected-1000-1999.der "$scratch/new-1000-1999"
one_run logs/2900/expected-2000-2899.der "$scratch/new-2000-2899"

# list_log PREFIX ARGUMENTS...: the runner over the served log in shards of one data tile, its
# outcome in PREFIX.*.
list_log() {
  local prefix=$1
  shift
  outcome "$prefix" "$runner" --ct-log "$url" --ct-key "$key" --shard-tiles 1 --jobs 2 "$@"
}

# expect_listed LABEL EXPECTED GOT: GOT listed what EXPECTED did (status 0, the same octets),
# whatever --verbose said.
expect_listed() {
  local label=$1 expected=$2 got=$3
  checks=$((checks + 1))
  if [[ $(cat "$got.status") != 0 ]]; then
    fail "$label: status $(cat "$got.status"): $(first_line "$got.err")"
  elif ! cmp -s "$expected.out" "$got.out"; then
    fail "$label: the listing differs from one run's over the same entries"
  fi
}

# expect_saved LABEL CHECKPOINT: the saved checkpoint is CHECKPOINT.
expect_saved() {
  checks=$((checks + 1))
  cmp -s saved "$2" || fail "$1: the saved checkpoint is not $2"
}

# --- Following the log -------------------------------------------------------------------------

step "following a growing log"
serve 1000
list_log got --ct-save-checkpoint saved
expect_listed "first run, the whole log" whole-1000 got
expect_saved "first run" at-1000

# --ct-entries: the lines certlist-gather writes for the same entries, numbered in the whole
# listing across the shards.
serve 2000
"$build/certlist-gather" --ct-log "$url" --ct-key "$key" --entries 1000-1999 \
  --ct-entries gathered.tsv -o gathered.der || give_up "certlist-gather --ct-entries failed"
list_log got --ct-since saved --ct-save-checkpoint saved --ct-entries entries.tsv
expect_listed "grown to 2,000" new-1000-1999 got
expect_saved "grown to 2,000" at-2000
checks=$((checks + 1))
cmp -s gathered.tsv entries.tsv ||
  fail "--ct-entries: $(head -n 2 entries.tsv | tr '\t\n' ' |'), not certlist-gather's $(head -n 2 gathered.tsv | tr '\t\n' ' |')"

# Kept shards: the plan made from at-2000 is resumed by the same command, without a request to
# the log; a later run from another saved checkpoint replaces it.
serve 2900
list_log got --ct-since at-2000 --ct-save-checkpoint saved --keep-shards kept
expect_listed "grown to 2,900, kept shards" new-2000-2899 got
expect_saved "grown to 2,900" at-2900
: >server.requests
list_log got --ct-since at-2000 --ct-save-checkpoint saved --keep-shards kept --verbose
expect_listed "the same command again" new-2000-2899 got
checks=$((checks + 1))
[[ ! -s server.requests ]] ||
  fail "the same command again: the log was asked for $(head -n 1 server.requests)"
checks=$((checks + 1))
grep -q 'by an earlier run' got.err || fail "the same command again: $(cat got.err)"
serve 3500
list_log got --ct-since at-2900 --ct-save-checkpoint saved --keep-shards kept --verbose
checks=$((checks + 1))
[[ $(cat got.status) == 0 ]] || fail "a plan of another saved checkpoint: $(cat got.err)"
checks=$((checks + 1))
grep -qF "certlist-parallel: kept: its plan was made from another saved checkpoint, by an earlier run: replaced by a new plan" got.err ||
  fail "a plan of another saved checkpoint: --verbose says $(cat got.err)"
checks=$((checks + 1))
grep -q 'entries 2900-3499 in 3 shards' got.err ||
  fail "a plan of another saved checkpoint: not cut as entries 2900-3499: $(cat got.err)"
expect_saved "grown to 3,500" logs/3500/log/checkpoint

# Nothing new: nothing listed, status 0, the checkpoint saved again, and --verbose says so.
list_log got --ct-since saved --ct-save-checkpoint saved --verbose --ct-entries entries.tsv
checks=$((checks + 1))
[[ $(cat got.status) == 0 && ! -s got.out ]] ||
  fail "nothing new: status $(cat got.status), $(wc -c <got.out) octets listed"
checks=$((checks + 1))
[[ -e entries.tsv && ! -s entries.tsv ]] || fail "nothing new: --ct-entries not written empty"
grep -qF "certlist-parallel: $url: no new entries, a tree of 3500 entries as the saved checkpoint's" got.err ||
  fail "nothing new: --verbose says $(cat got.err)"
expect_saved "nothing new" logs/3500/log/checkpoint
# A password in the log's URL is used, never shown.
outcome got "$runner" --ct-log "http://watcher:s3cret@127.0.0.1:${ports[server]}/log/" \
  --ct-key "$key" --ct-since saved --verbose
checks=$((checks + 1))
grep -qF "certlist-parallel: $url: no new entries" got.err && ! grep -q s3cret got.err ||
  fail "a URL with a password: --verbose says $(cat got.err)"

# --- Refusals ----------------------------------------------------------------------------------

step "refusals"
# case | the log served | the saved checkpoint | more options | a text the first line holds.
mkdir -p logs/2900-missing
cp -R logs/2900/log logs/2900-missing/log
rm logs/2900-missing/log/tile/data/009
refusals=(
  "a rollback to a smaller tree|2000|at-2900||does not extend the saved checkpoint: its tree of 2000 entries is smaller than the saved tree of 2900 entries"
  "the same size, another root|fork-2900|at-2900||its tree of 2900 entries has another root hash than the saved tree of the same size"
  "a data tile of the new entries missing|2900-missing|at-2000||could not be listed"
  "--ct-since with --entries|2900|at-2000|--entries 0-9|--ct-since and --entries both given"
  "a saved checkpoint that is not there|2900|no-such-file||no-such-file"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r label log since more text <<<"$row"
  read -ra more <<<"$more"
  serve "$log"
  cp logs/1000/log/checkpoint saved
  cp gathered.tsv entries.tsv
  list_log got --ct-since "$since" --ct-save-checkpoint saved --ct-entries entries.tsv \
    --retries 0 "${more[@]}"
  checks=$((checks + 1))
  if [[ $(cat got.status) != 1 || -s got.out ]]; then
    fail "$label: status $(cat got.status), $(wc -c <got.out) octets listed"
  elif ! first_line got.err | grep -qF -- "$text"; then
    fail "$label: the message does not say $text: $(first_line got.err)"
  fi
  expect_saved "$label" at-1000
  checks=$((checks + 1))
  cmp -s entries.tsv gathered.tsv || fail "$label: the --ct-entries file changed"
done

# --- An RFC 6962 log ----------------------------------------------------------------------------

step "an RFC 6962 log"
# Each grown log at a URL of its own, as an RFC 6962 log: the same key, the same entries, and
# get-sth answers signed as their checkpoints are, so a tree head saved from one verifies on the
# next. Hostile servers: one tampers with the first entry of every get-entries answer, the tree's
# last entry too, which is read with its audit path before a shard is planned; one answers no
# entries; one answers an entry more than asked, but at the tree's end, so that its jobs refuse
# it.
api_logs=()
for name in 1000 2000 2900 fork-2900; do
  api_logs+=(--rfc6962 "/$name/log")
  # As the server answers get-sth: the saved file to expect, and a --ct-since to give.
  printf '%s' "$(python3 "$root/tests/support/rfc6962_answers.py" sth "logs/$name/log/checkpoint")" \
    >"sth-$name.json"
done
start_server api --root logs "${api_logs[@]}" --rfc6962-cap 100
start_server tampering --root logs "${api_logs[@]}" --rfc6962-cap 100 --rfc6962-fault tampered-entry
start_server entryless --root logs "${api_logs[@]}" --rfc6962-cap 100 --rfc6962-fault no-entries
start_server extra --root logs "${api_logs[@]}" --rfc6962-cap 100 --rfc6962-fault extra-entry
api_url() { echo "http://127.0.0.1:${ports[${2:-api}]}/$1/log/"; }

# list_api_log PREFIX NAME ARGUMENTS...: the runner over the RFC 6962 log NAME, as list_log.
list_api_log() {
  local prefix=$1 name=$2
  shift 2
  outcome "$prefix" "$runner" --ct-log "$(api_url "$name")" --ct-api rfc6962 --ct-key "$key" \
    --shard-tiles 1 --jobs 2 "$@"
}

list_api_log got 1000 --ct-save-checkpoint saved
expect_listed "RFC 6962, the whole log" whole-1000 got
expect_saved "RFC 6962, the whole log" sth-1000.json

list_api_log got 2000 --ct-since saved --ct-save-checkpoint saved --ct-entries entries.tsv
expect_listed "RFC 6962, grown to 2,000" new-1000-1999 got
expect_saved "RFC 6962, grown to 2,000" sth-2000.json
checks=$((checks + 1))
cmp -s gathered.tsv entries.tsv ||
  fail "RFC 6962 --ct-entries: $(head -n 2 entries.tsv | tr '\t\n' ' |'), not the tiles' $(head -n 2 gathered.tsv | tr '\t\n' ' |')"
checks=$((checks + 1))
grep -qF '/2000/log/ct/v1/get-sth-consistency?first=1000&second=2000' api.requests ||
  fail "RFC 6962, grown to 2,000: no consistency proof was asked for"

# Kept shards: the pinned tree head taken up again, not a request to the log.
list_api_log got 2900 --ct-since sth-2000.json --ct-save-checkpoint saved --keep-shards api-kept
expect_listed "RFC 6962, grown to 2,900, kept shards" new-2000-2899 got
: >api.requests
list_api_log got 2900 --ct-since sth-2000.json --ct-save-checkpoint saved --keep-shards api-kept \
  --verbose
expect_listed "RFC 6962, the same command again" new-2000-2899 got
expect_saved "RFC 6962, the same command again" sth-2900.json
checks=$((checks + 1))
[[ ! -s api.requests ]] ||
  fail "RFC 6962, the same command again: the log was asked for $(head -n 1 api.requests)"
checks=$((checks + 1))
grep -qF "signed tree head of tree size 2900 pinned in api-kept/checkpoint by an earlier run" got.err ||
  fail "RFC 6962, the same command again: --verbose says $(cat got.err)"
list_log got --keep-shards api-kept --ct-since at-2000
checks=$((checks + 1))
[[ $(cat got.status) == 1 ]] &&
  first_line got.err | grep -qF "api-kept holds the listing of a log read with --ct-api rfc6962" ||
  fail "a tiled listing in an RFC 6962 log's kept shards: $(cat got.status): $(cat got.err)"

step "a log list"
# Both kinds: the RFC 6962 log at its url, the tiled log at its monitoring_url (its
# submission_url leads nowhere).
serve 2900
one_run logs/2900/expected.der "$scratch/whole-2900"
python3 - "$(api_url 2900)" "$url" "$key" >list.json <<'PYTHON'
import base64, hashlib, json, sys
api_url, tiled_url, key = sys.argv[1:]
log_id = base64.b64encode(hashlib.sha256(base64.b64decode(key)).digest()).decode()
state = {"usable": {"timestamp": "2026-01-01T00:00:00Z"}}
print(json.dumps({"version": "3.0", "operators": [{"name": "Test", "logs": [
    {"description": "Test RFC 6962", "log_id": log_id, "key": key, "url": api_url,
     "mmd": 86400, "state": state}], "tiled_logs": [
    {"description": "Test Tiles", "log_id": log_id, "key": key,
     "submission_url": "http://127.0.0.1:1/submit/", "monitoring_url": tiled_url,
     "state": state}]}]}))
PYTHON
for name in "Test RFC 6962" "Test Tiles"; do
  outcome got "$runner" --ct-log-list list.json --ct-log "$name" --shard-tiles 1 --jobs 2
  expect_listed "$name from a log list" whole-2900 got
done
checks=$((checks + 1))
grep -qF ' /2900/log/ct/v1/get-entries?' api.requests ||
  fail "the RFC 6962 log of the list was not read through get-entries"
outcome got "$runner" --ct-log-list list.json --ct-log "Test" --shard-tiles 1
checks=$((checks + 1))
[[ $(cat got.status) == 1 ]] && first_line got.err | grep -qF \
  "certlist-parallel: --ct-log Test: no log of list.json is named so; the nearest: Test RFC 6962, Test Tiles" ||
  fail "a name the list does not hold: $(cat got.status): $(cat got.err)"

step "RFC 6962 refusals"
# The runner's own, before any request: the arguments, then the first line of standard error.
usage_refusals=(
  "--ct-log-list list.json --ct-log Test --ct-key KEY|--ct-log Test: its key and API come from --ct-log-list"
  "--ct-log-list list.json --ct-log Test --ct-api rfc6962|--ct-log Test: its key and API come from --ct-log-list"
  "--ct-log-list list.json whole-1000.out|--ct-log-list needs --ct-log NAME, the log to list"
  "--ct-api rfc6962 whole-1000.out|--ct-api belongs to --ct-log"
  "--ct-log URL --ct-api tiles --ct-key KEY|--ct-api: 'tiles' is neither static nor rfc6962"
  "--ct-log-list no-such-list.json --ct-log Test|open no-such-list.json: No such file or directory"
)
for row in "${usage_refusals[@]}"; do
  IFS='|' read -r words expected <<<"$row"
  read -ra words <<<"$words"
  arguments=()
  for word in "${words[@]}"; do
    case $word in
      URL) arguments+=("$(api_url 2900)") ;;
      KEY) arguments+=("$key") ;;
      *) arguments+=("$word") ;;
    esac
  done
  outcome got "$runner" "${arguments[@]}"
  expect_refused "RFC 6962, arguments \"${words[*]}\"" got "certlist-parallel: $expected"
done

# case | the log | the saved tree head | a text the first line holds.
tampering_url=$(api_url 2900 tampering)
api_refusals=(
  "a forked history|fork-2900|sth-2000.json|the log does not extend the saved checkpoint: the saved tree of 2000 entries does not come back from the consistency proof of its tree of 2900 entries"
  "a rollback to a smaller tree|2000|sth-2900.json|its tree of 2000 entries is smaller than the saved tree of 2900 entries"
  "a tampered entry, refused before any shard|2900 tampering|sth-2000.json|certlist-parallel: ${tampering_url%/}: entries 2899-2899 do not hash into the root of its signed tree of 2900 entries"
  "more entries than asked, refused by a job|2900 extra|sth-2000.json|could not be listed: certlist-gather did not gather its entries"
  "no entry behind the tree head, refused before any shard|2900 entryless|sth-2000.json|certlist-parallel: $(api_url 2900 entryless)ct/v1/get-entries?start=2899&end=2899: no entries"
  "a folder|FOLDER|sth-2000.json|--ct-api rfc6962 reads a log at an https:// or http:// URL"
)
for row in "${api_refusals[@]}"; do
  IFS='|' read -r label log since text <<<"$row"
  read -ra log <<<"$log"
  cp sth-1000.json saved
  cp gathered.tsv entries.tsv
  log_url=$(api_url "${log[@]}")
  [[ ${log[0]} != FOLDER ]] || log_url=$scratch/logs/2900/log
  outcome got "$runner" --ct-log "$log_url" --ct-api rfc6962 --ct-key "$key" --shard-tiles 1 \
    --ct-since "$since" --ct-save-checkpoint saved --ct-entries entries.tsv --retries 0
  checks=$((checks + 1))
  if [[ $(cat got.status) != 1 || -s got.out ]]; then
    fail "RFC 6962, $label: status $(cat got.status), $(wc -c <got.out) octets listed"
  elif ! first_line got.err | grep -qF -- "$text"; then
    fail "RFC 6962, $label: the message does not say $text: $(first_line got.err)"
  fi
  expect_saved "RFC 6962, $label" sth-1000.json
  checks=$((checks + 1))
  cmp -s entries.tsv gathered.tsv || fail "RFC 6962, $label: the --ct-entries file changed"
done

finish "follow a CT log across shards"
