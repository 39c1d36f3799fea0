#!/usr/bin/env bash
# A bundle larger than the memory a process may take is still listed, shard by shard. Under an
# address space limit of 150,000 KiB, one certlist run over 100,000 generated certificates
# (about 150 MB) ends with "panic: out of memory"; under the same limit for every process
# (the runner, GNU parallel, the splitter and each certlist), certlist-parallel with shards of
# 16M lists them, and its listing equals that of one run without the limit.
#
#   tests/sharding/larger_than_memory_test.sh BUILD_DIR MAKE_WORKLOAD SCRATCH_PARENT [--sanitized]
#
# The files (some 320 MB) lie in a scratch folder under SCRATCH_PARENT and are removed at the
# end. Skipped under AddressSanitizer, which reserves more address space than the limit allows,
# and when CERTLIST_SKIP_LARGE_TESTS is set.
set -euo pipefail

if (($# < 3)); then
  echo "usage: $0 BUILD_DIR MAKE_WORKLOAD SCRATCH_PARENT [--sanitized]" >&2
  exit 64
fi
build=$(cd "$1" && pwd)
make_workload=$2
scratch_parent=$3
if [[ ${4:-} == --sanitized ]]; then
  echo "SKIPPED: AddressSanitizer reserves more address space than the limit allows"
  exit 0
fi
if [[ -n ${CERTLIST_SKIP_LARGE_TESTS:-} ]]; then
  echo "SKIPPED: CERTLIST_SKIP_LARGE_TESTS is set"
  exit 0
fi
command -v parallel >/dev/null || { echo "SKIPPED: GNU parallel is not installed"; exit 0; }

readonly certificates=100000
readonly limit_kib=150000

mkdir -p -- "$scratch_parent"
scratch=$(mktemp -d "$scratch_parent/larger-than-memory.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/one" "$scratch/tmp"

"$make_workload" "$certificates" 1 "$scratch/one/cert.der" >/dev/null
echo "bundle: $certificates certificates, $(stat -c %s "$scratch/one/cert.der") octets"

status=0
(cd "$scratch/one" && "$build/certlist" >"$scratch/unlimited.out" 2>"$scratch/unlimited.err") ||
  status=$?
if ((status != 0)) || [[ $(wc -l <"$scratch/unlimited.out") != "$certificates" ]]; then
  echo "FAIL: one run without a limit: status $status, $(head -n 1 "$scratch/unlimited.err")"
  exit 1
fi

status=0
(
  ulimit -v "$limit_kib"
  cd "$scratch/one"
  exec "$build/certlist" >"$scratch/limited.out" 2>"$scratch/limited.err"
) || status=$?
first_line=$(head -n 1 "$scratch/limited.err")
if ((status != 2)) || [[ $first_line != "panic: out of memory" || -s $scratch/limited.out ]]; then
  echo "FAIL: one run under ulimit -v $limit_kib did not run out of memory:" \
    "status $status, $(wc -c <"$scratch/limited.out") octets out, \"$first_line\""
  exit 1
fi
echo "one run under ulimit -v $limit_kib: $first_line"

# The bundle moves out of the way, so the shards and the held listings are all that the
# sharded run adds.
mv "$scratch/one/cert.der" "$scratch/bundle.der"
rmdir "$scratch/one"
status=0
(
  ulimit -v "$limit_kib"
  export TMPDIR=$scratch/tmp
  exec "$build/certlist-parallel" --shard-size 16M "$scratch/bundle.der" \
    >"$scratch/sharded.out" 2>"$scratch/sharded.err"
) || status=$?
if ((status != 0)); then
  echo "FAIL: the sharded run under ulimit -v $limit_kib: status $status"
  cat "$scratch/sharded.err"
  exit 1
fi
if ! cmp "$scratch/unlimited.out" "$scratch/sharded.out"; then
  echo "FAIL: the sharded listing differs from one run's"
  exit 1
fi
if [[ -n $(ls -A "$scratch/tmp") ]]; then
  echo "FAIL: the sharded run left $(ls -A "$scratch/tmp") behind"
  exit 1
fi
echo "the sharded run under ulimit -v $limit_kib lists all $certificates certificates" \
  "as one run does"
