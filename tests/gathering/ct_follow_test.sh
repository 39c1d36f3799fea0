#!/usr/bin/env bash
# certlist-gather following a log: --ct-since and --ct-save-checkpoint against made-up
# static-ct-api logs that make_ct_log writes under one key, served on 127.0.0.1 by the tests'
# HTTP server from a folder that changes between runs:
#   ct_follow_test.sh SOURCE_DIR GATHER MAKE_CT_LOG [RUNNER...]
# RUNNER (wine for the Windows build) runs GATHER and MAKE_CT_LOG.
#
# The log grows from 1,000 entries to 2,000 and 2,900 (its partial tiles replaced by full ones,
# new partial tiles at the new edge): the first run gathers it whole and saves its checkpoint,
# the next two gather exactly the new entries and move the saved checkpoint on, a run with
# nothing new writes an empty output, and --ct-entries names each certificate's entry. A run
# that fails leaves the output and the saved checkpoint as they were. A forked history (the
# same key, an entry changed before the saved size, re-signed), one that serves the old tree's
# tile beside a checkpoint whose tree does not hold it, a rollback to a smaller tree and a tree
# of the saved size with another root are refused with status 1 and a message naming both
# sizes.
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

make_scratch "${TMPDIR:-/tmp}"
# Tools under Wine take relative paths: everything below is named from here.
cd "$scratch"

run() { "${runner[@]}" "$@"; }
# shellcheck source=tests/support/http_server.sh
source "$source_dir/tests/support/http_server.sh"

# --- The logs ----------------------------------------------------------------------------------

step "writing the logs"
# make_log NAME OPTIONS...: make_ct_log writes the log NAME under logs/, under the one key.
make_log() {
  local name=$1
  shift
  run "$make_ct_log" "logs/$name" --key-file key.sexp "$@" 2>make_ct_log.err ||
    give_up "make_ct_log $name: $(cat make_ct_log.err)"
}
# The same entries at three sizes: what the log holds as it grows.
make_log 1000 --entries 1000 --slice 0-9
make_log 2000 --entries 2000 --slice 1000-1999
make_log 2900 --entries 2900 --slice 2000-2899
# Other histories under the same key: entry 100 changed at the saved size; entry 2850 (in the
# data tile that holds the saved edge) changed in a larger tree.
make_log fork-2900 --entries 2900 --fork-at 100
make_log fork-3500 --entries 3500 --fork-at 2850
make_log 3500 --entries 3500 --slice 2900-3499
make_log empty --entries 1 --checkpoint-size 0
key=$(cat logs/1000/key.b64)

# serve NAME: the log that the server's /log/ shows from now on, as a copy of logs/NAME/log:
# the partial tiles of the tree before gone, the full tiles that replace them there.
mkdir served
serve() {
  rm -rf served/log
  cp -R "logs/$1/log" served/log
}
# overlay NAME: the log grown to logs/NAME, keeping the partial tiles of the tree before.
overlay() { cp -R "logs/$1/log/." served/log/; }

# --- The server --------------------------------------------------------------------------------

# The tests' HTTP server on a port of its choosing, until the test ends.
start_server server --root served --gzip-under /log/tile/data/
url=http://127.0.0.1:${ports[server]}/log/

# --- Following the log -------------------------------------------------------------------------

# follow NAME EXPECTED ARGUMENTS...: certlist-gather -o out.der --verbose --ct-log URL --ct-key
# KEY --ct-since saved --ct-save-checkpoint saved ARGUMENTS succeeds, writes EXPECTED octet for
# octet, and saves the served log's checkpoint. Without a saved file, the first run: no
# --ct-since.
follow() {
  local name=$1 expected=$2
  shift 2
  local since=()
  [[ ! -e saved ]] || since=(--ct-since saved)
  checks=$((checks + 1))
  outcome gather run "$gather" -o out.der --verbose --ct-log "$url" --ct-key "$key" \
    "${since[@]}" --ct-save-checkpoint saved "$@"
  if [[ $(cat gather.status) != 0 ]]; then
    fail "$name: status $(cat gather.status): $(cat gather.err)"
  elif ! cmp -s out.der "$expected"; then
    fail "$name: gathered octets differ from $expected"
  elif ! cmp -s saved served/log/checkpoint; then
    fail "$name: the saved checkpoint is not the log's"
  fi
}

step "following a growing log"
serve 1000
follow "first run, the whole log" logs/1000/expected.der
serve 2000
follow "grown to 2,000" logs/2000/expected-1000-1999.der --ct-entries entries.tsv
# One line per certificate: its number in the output, the entry's index, timestamp and type.
checks=$((checks + 1))
if [[ $(wc -l <entries.tsv) != 1000 ]] ||
  [[ $(head -n 1 entries.tsv) != $'0\t1000\t1704067201000\tx509' ]] ||
  [[ $(tail -n 1 entries.tsv) != $'999\t1999\t1704067201999\tprecert' ]]; then
  fail "--ct-entries: $(head -n 1 entries.tsv) ... $(tail -n 1 entries.tsv)"
fi
serve 2900
follow "grown to 2,900" logs/2900/expected-2000-2899.der
checks=$((checks + 1))
grep -q '2900 entries extends the saved checkpoint.s of 2000 entries' gather.err ||
  fail "--verbose does not say the log extends the saved checkpoint: $(cat gather.err)"
# Nothing new: an empty output, the checkpoint saved again, and --verbose says so.
: >empty.der
follow "nothing new" empty.der
checks=$((checks + 1))
grep -q 'no new entries' gather.err || fail "--verbose does not say nothing is new: $(cat gather.err)"

step "the options around it"
# expect_gathers NAME EXPECTED ARGUMENTS...
# shellcheck source=tests/support/gather_expectations.sh
source "$source_dir/tests/support/gather_expectations.sh"
# The log's own checkpoint, as curl fetches it, is a saved checkpoint too; --ct-checkpoint
# reads the log as a checkpoint shows it, after the saved one.
cp logs/1000/log/checkpoint fetched-1000
cp logs/2000/log/checkpoint fetched-2000
serve 2000
overlay 2900
expect_gathers "a fetched checkpoint" logs/2000/expected-1000-1999.der --ct-log "$url" \
  --ct-key "$key" --ct-since fetched-1000 --ct-checkpoint fetched-2000
# Numbers count the whole output: ten certificates of a file come first.
cat logs/1000/expected-0-9.der logs/2000/expected-1000-1999.der >ten-then-log.der
expect_gathers "--ct-entries after a file" ten-then-log.der --ct-entries entries.tsv \
  logs/1000/expected-0-9.der --ct-log "$url" --ct-key "$key" --ct-since fetched-1000 \
  --ct-checkpoint fetched-2000
checks=$((checks + 1))
[[ $(head -n 1 entries.tsv) == $'10\t1000\t1704067201000\tx509' ]] ||
  fail "--ct-entries after a file: $(head -n 1 entries.tsv)"
# An empty tree: nothing to gather is no failure when its checkpoint is saved.
serve empty
rm -f empty-saved
expect_gathers "an empty tree" empty.der --ct-log "$url" --ct-key "$key" \
  --ct-save-checkpoint empty-saved
checks=$((checks + 1))
cmp -s empty-saved logs/empty/log/checkpoint || fail "an empty tree: its checkpoint not saved"

# --- Refusals ----------------------------------------------------------------------------------

# What is refused: case | the log served | more options | the status | a text the message holds.
# The output (sentinel octets) and the saved checkpoint (the 2,900 log's) stay as they were.
refusals=(
  "rollback to a smaller tree|2000||1|does not extend the saved checkpoint: its tree of 2000 entries is smaller than the saved tree of 2900 entries"
  "same size, another root|fork-2900||1|its tree of 2900 entries has another root hash than the saved tree of the same size"
  "forked before the saved size|fork-3500||1|the saved tree of 2900 entries does not come back from the hashes of its tree of 3500 entries"
  "the old tree's tile beside a forked checkpoint|fork-3500-old-tiles||1|the hashes of its tree of 3500 entries do not verify: tile/0/011: does not hash to hash 11 of tile/1/000.p/13"
  "a data tile of the new entries missing|3500-missing||1|tile/data/012"
  "a saved checkpoint that is not there|3500|--ct-since no-such-file|1|no-such-file"
  "a saved checkpoint under another key|3500|--ct-since other-key|1|other-key: checkpoint: no signature by the log's key"
  "--ct-since with --entries|3500|--entries 0-9|1|--ct-since and --entries both given"
)
# fork-3500 serving the 3,500 log's tile of the saved edge, the history before the fork.
mkdir -p logs/fork-3500-old-tiles
cp -R logs/fork-3500/log logs/fork-3500-old-tiles/log
cp logs/3500/log/tile/0/011 logs/fork-3500-old-tiles/log/tile/0/011
mkdir -p logs/3500-missing
cp -R logs/3500/log logs/3500-missing/log
rm logs/3500-missing/log/tile/data/012
run "$make_ct_log" logs/other --entries 1 2>make_ct_log.err || give_up "$(cat make_ct_log.err)"
cp logs/other/log/checkpoint other-key

cp logs/2900/log/checkpoint saved
for row in "${refusals[@]}"; do
  IFS='|' read -r name log more status text <<<"$row"
  read -ra more <<<"$more"
  serve "$log"
  cp sentinel.der out.der
  since=(--ct-since saved)
  [[ ${more[0]:-} != --ct-since ]] || since=()
  checks=$((checks + 1))
  outcome gather run "$gather" -o out.der --ct-log "$url" --ct-key "$key" "${since[@]}" \
    --ct-save-checkpoint saved "${more[@]}"
  if [[ $(cat gather.status) != "$status" ]]; then
    fail "$name: status $(cat gather.status), not $status: $(cat gather.err)"
  elif ! grep -qF -- "$text" gather.err; then
    fail "$name: the message does not say $text: $(cat gather.err)"
  fi
  cmp -s out.der sentinel.der || fail "$name: the output changed"
  cmp -s saved logs/2900/log/checkpoint || fail "$name: the saved checkpoint changed"
done

# The loop goes on where it stopped once the log is whole again.
serve 3500
follow "after the refusals, grown to 3,500" logs/3500/expected-2900-3499.der
finish "follow a CT log"
