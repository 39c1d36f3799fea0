#!/usr/bin/env bash
# Instructions per certificate of certlist and of the floor (bench/floor.cpp: read the file,
# SHA-256 of each TBSCertificate, one write per line), counted by valgrind's callgrind on the
# same certificates: a count that hardly moves from one machine or run to the next, where wall
# time moves by a third. libgcrypt is left out of both counts: valgrind does not see the SHA
# instructions a processor may have, and the hashing is the floor's own cost. What is left out
# is the inclusive cost of every call into libgcrypt (or libgpg-error) from code outside them,
# its constructors' included; what libgcrypt calls in turn (the C library) goes with it.
#
#   bench/count-instructions.sh [COUNT]       (default: 10000)
#
# Counts the first COUNT certificates of the seed-3 workload (tests/fixtures/make_workload),
# then of each input bench/make_adversarial_inputs writes (cut to their first COUNT elements by
# first_certificates; inputs that fail, fail as they would whole), and prints for each the
# instructions per certificate outside libgcrypt, then for the workload the inclusive share of
# the walk (readCertificates), of the name checks inside it (checkName, checkNameContent) and of
# the subject texts (writing each line's subject: the views and the writer).
#
# Builds what it needs in build-count/: a Release build of certlist with symbols (the same code,
# -O3 -DNDEBUG, plus -g; the Release link strips them) and the benchmark helpers, the ones
# -DCERTLIST_BENCHMARKS=ON builds. Needs valgrind (Debian 12: apt-get install valgrind) and the
# project's build dependencies. Environment: CERTLIST=PATH counts another build of the tool (it
# needs its symbols for the shares); WORK=DIR (default build-count/work) holds the inputs, about
# 2.3 GB while the adversarial inputs are cut; ADVERSARIAL=0 skips them.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-10000}
build=build-count
work=${WORK:-$build/work}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Counted "-DCMAKE_CXX_FLAGS_COUNTED=-O3 -DNDEBUG -g" \
  -DCERTLIST_BENCHMARKS=ON -DCERTLIST_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target certlist floor make_workload make_adversarial_inputs \
  first_certificates >/dev/null
tool=${CERTLIST:-$(pwd)/$build/certlist}
floor=$(pwd)/$build/bench/floor
mkdir -p "$work"
work=$(cd "$work" && pwd)
trap 'rm -rf "$work/run" "$work/adversarial"' EXIT

# Reads a callgrind output file; prints "total outside-libgcrypt walk names text" in
# instructions. A call's line of cost is its inclusive cost; the costs of calls from outside
# libgcrypt into it are subtracted, and the shares are the calls into each part from outside it
# (so a part that calls itself is not counted twice).
summarise() {
  awk '
    function isCrypto(object) { return object ~ /lib(gcrypt|gpg-error)\.so/ }
    function part(name) {
      if (name ~ /certlist::readCertificates\(/) return "walk"
      if (name ~ /certlist::checkName(Content)?\(/) return "names"
      if (name ~ /certlist::AttributeViews::fill\(|certlist::NameTextWriter::append\(/) return "text"
      return ""
    }
    # "(id) name" names an id the first time; "(id)" alone refers back to it.
    function named(text, table,    id) {
      if (text !~ /^\(/) return text
      id = substr(text, 1, index(text, ")"))
      if (index(text, ") ") > 0) table[id] = substr(text, index(text, ") ") + 2)
      return table[id]
    }
    /^summary:/ { total = $2 }
    /^ob=/ { object = named(substr($0, 4), objects); callee = object; next }
    /^fl=|^fi=|^fe=/ { next }
    /^fn=/ { fn = named(substr($0, 4), functions); callee = object; next }
    /^cob=/ { callee = named(substr($0, 5), objects); next }
    /^cfi=|^cfl=/ { next }
    /^cfn=/ { calledFunction = named(substr($0, 5), functions); next }
    /^calls=/ { inCall = 1; next }
    /^[0-9+*-]/ {
      if (!inCall) next
      inCall = 0
      cost = $2
      if (isCrypto(callee) && !isCrypto(object)) crypto += cost
      calledPart = part(calledFunction)
      if (calledPart != "" && part(fn) != calledPart) share[calledPart] += cost
      callee = object
    }
    END { printf "%d %d %d %d %d\n", total, total - crypto, share["walk"], share["names"], share["text"] }
  ' "$1"
}

# Counts PROGRAM on the input with callgrind, in a directory of its own where the input is
# ./cert.der; prints the summary.
counted() {
  local input=$1 program=$2
  rm -rf "$work/run"
  mkdir -p "$work/run"
  ln -s "$input" "$work/run/cert.der"
  (cd "$work/run" && valgrind --tool=callgrind --callgrind-out-file="$work/run/out" \
    "$program" >/dev/null 2>"$work/run/valgrind" || true)
  summarise "$work/run/out"
}

perCertificate() { awk -v n="$1" -v c="$2" 'BEGIN { printf "%9.0f", n / c }'; }

workload=$work/seed-3-$count.der
[ -f "$workload" ] || "$build/bench/make_workload" "$count" 3 "$workload" 64 >/dev/null
read -r total outside walk names text < <(counted "$workload" "$tool")
read -r floorTotal floorOutside _ < <(counted "$workload" "$floor")
echo "instructions per certificate outside libgcrypt, first $count certificates"
printf '%-32s %9s %9s %9s %9s %9s\n' input certlist floor walk names text
printf '%-32s %s %s %s %s %s\n' "seed-3 workload" "$(perCertificate "$outside" "$count")" \
  "$(perCertificate "$floorOutside" "$count")" "$(perCertificate "$walk" "$count")" \
  "$(perCertificate "$names" "$count")" "$(perCertificate "$text" "$count")"

[ "${ADVERSARIAL:-1}" = 1 ] || exit 0
# The adversarial inputs: per certificate where they hold many, per input where they hold one;
# those that fail count the work up to their failure.
mkdir -p "$work/adversarial"
"$build/bench/make_adversarial_inputs" "$work/adversarial" >/dev/null
for input in "$work"/adversarial/*.der; do
  cut=$work/adversarial/first.cut
  taken=$("$build/bench/first_certificates" "$count" "$input" "$cut")
  mv "$cut" "$input"
  [ "$taken" -gt 0 ] || taken=1
  read -r total outside walk names text < <(counted "$input" "$tool")
  printf '%-32s %s %9s %s %s %s  (%s elements)\n' "$(basename "$input")" \
    "$(perCertificate "$outside" "$taken")" - "$(perCertificate "$walk" "$taken")" \
    "$(perCertificate "$names" "$taken")" "$(perCertificate "$text" "$taken")" "$taken"
done
