#!/usr/bin/env bash
# A bundle larger than the memory a process may take is still listed, shard by shard. Under an
# address space limit of 150,000 KiB, one certlist run over 100,000 generated certificates
# (about 150 MB) ends with "panic: out of memory"; under the same limit for every process
# (the runner, GNU parallel, the splitter and each certlist), certlist-parallel with shards of
# 16M lists them, and its listing equals that of one run without the limit.
#
#   tests/parallel/larger_than_memory_test.sh BUILD_DIR MAKE_WORKLOAD SCRATCH_PARENT [--sanitized]
#
# The files (some 320 MB) lie in a scratch folder under SCRATCH_PARENT and are removed at the
# end. Skipped under AddressSanitizer, which reserves more address space than the limit allows,
# and when CERTLIST_SKIP_LARGE_TESTS is set.
set -euo pipefail

if (($# < 3 || $# > 4)) || [[ ${4:---sanitized} != --sanitized ]]; then
  echo "usage: $0 BUILD_DIR MAKE_WORKLOAD SCRATCH_PARENT [--sanitized]" >&2
  exit 64
fi
# shellcheck source=tests/parallel/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
[[ -z ${4:-} ]] || skip "AddressSanitizer reserves more address space than the limit allows"
[[ -z ${CERTLIST_SKIP_LARGE_TESTS:-} ]] || skip "CERTLIST_SKIP_LARGE_TESTS is set"
programs_under_test "$1"
make_workload=$2
[[ -x $make_workload ]] || give_up "$make_workload is not built"

readonly certificates=100000
readonly limit_kib=150000

make_scratch "$3"
mkdir "$scratch/one" "$scratch/tmp"

"$make_workload" "$certificates" 1 "$scratch/one/cert.der" >/dev/null
echo "bundle: $certificates certificates, $(stat -c %s "$scratch/one/cert.der") octets"

status=0
(cd "$scratch/one" && "$certlist" >"$scratch/unlimited.out" 2>"$scratch/unlimited.err") ||
  status=$?
if ((status != 0)) || [[ $(wc -l <"$scratch/unlimited.out") != "$certificates" ]]; then
  give_up "one run without a limit: status $status, $(head -n 1 "$scratch/unlimited.err")"
fi

status=0
(
  ulimit -v "$limit_kib"
  cd "$scratch/one"
  exec "$certlist" >"$scratch/limited.out" 2>"$scratch/limited.err"
) || status=$?
line=$(first_line "$scratch/limited.err")
checks=$((checks + 1))
if ((status != 2)) || [[ $line != "panic: out of memory" || -s $scratch/limited.out ]]; then
  fail "one run under ulimit -v $limit_kib did not run out of memory:" \
    "status $status, $(wc -c <"$scratch/limited.out") octets out, \"$line\""
else
  echo "one run under ulimit -v $limit_kib: $line"
fi

# The bundle moves out of the way, so the shards and the held listings are all that the
# sharded run adds.
mv "$scratch/one/cert.der" "$scratch/bundle.der"
rmdir "$scratch/one"
status=0
(
  ulimit -v "$limit_kib"
  export TMPDIR=$scratch/tmp
  exec "$runner" --shard-size 16M "$scratch/bundle.der" \
    >"$scratch/sharded.out" 2>"$scratch/sharded.err"
) || status=$?
checks=$((checks + 1))
((status == 0)) || fail "the sharded run under ulimit -v $limit_kib: status $status;" \
  "stderr: $(head -n 5 "$scratch/sharded.err")"
checks=$((checks + 1))
cmp "$scratch/unlimited.out" "$scratch/sharded.out" ||
  fail "the sharded listing differs from one run's"
checks=$((checks + 1))
[[ -z $(ls -A "$scratch/tmp") ]] || fail "the sharded run left $(ls -A "$scratch/tmp") behind"
((failures > 0)) || echo "the sharded run under ulimit -v $limit_kib lists all $certificates" \
  "certificates as one run does"
finish "larger than memory"
