#!/usr/bin/env bash
# A listing cut short is never reported as success: certlist and certlist-parallel writing to a
# full disk (/dev/full; a small tmpfs too, where the test may mount one) end with status 2 and
# "panic: write standard output: No space left on device", both alike; a reader that has gone
# stays status 0 and silent. Then the runner under a locale whose messages are not English,
# made here with localedef: every outcome the same as under the C locale, for it tells a failed
# write by its error number, not by a message text. Skipped (77), after the other checks, where
# no such locale can be made.
#
#   tests/parallel/full_disk_test.sh BUILD_DIR MAKE_WORKLOAD
set -euo pipefail

if (($# != 2)); then
  echo "usage: $0 BUILD_DIR MAKE_WORKLOAD" >&2
  exit 64
fi
# shellcheck source=tests/parallel/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
programs_under_test "$1"
make_workload=$2
make_scratch "${TMPDIR:-/tmp}"
work=$scratch
export TMPDIR=$work/tmp
mkdir "$TMPDIR"

# A listing of about 200 KB: more than the small tmpfs (64 KiB) holds.
"$make_workload" 1500 7 "$work/bundle.der" >/dev/null
one_run "$work/bundle.der" "$work/one"
[[ $(<"$work/one.status") == 0 ]] || give_up "the workload does not list"
mkdir "$work/listing"
cp "$work/bundle.der" "$work/listing/cert.der"
"$splitter" --shard-size 128K "$work/bundle.der" "$work/shards"

full_disk_line="panic: write standard output: No space left on device"

# expect_full LABEL PREFIX: the outcome PREFIX is the full-disk failure.
expect_full() {
  checks=$((checks + 1))
  [[ $(<"$2.status") == 2 ]] || fail "$1: status $(<"$2.status")"
  [[ $(first_line "$2.err") == "$full_disk_line" ]] ||
    fail "$1: first line of stderr \"$(first_line "$2.err")\""
}

# to_target LABEL TARGET: certlist and the runner, each writing its listing to TARGET.
to_target() {
  local label=$1 target=$2
  (cd "$work/listing" && "$certlist" >"$target" 2>"$work/certlist.err") &&
    echo 0 >"$work/certlist.status" || echo $? >"$work/certlist.status"
  expect_full "certlist, $label" "$work/certlist"
  # (Never /dev/full itself.)
  [[ ! -f $target ]] || rm -- "$target"
  "$runner" "$work/shards" >"$target" 2>"$work/runner.err" && echo 0 >"$work/runner.status" ||
    echo $? >"$work/runner.status"
  expect_full "certlist-parallel, $label" "$work/runner"
  [[ ! -f $target ]] || rm -- "$target"
}

step "a full disk"
to_target "/dev/full" /dev/full
tmpfs=$work/tmpfs
mkdir "$tmpfs"
if (($(id -u) == 0)) && mount -t tmpfs -o size=64k certlist-test "$tmpfs" 2>/dev/null; then
  at_exit "umount '$tmpfs'"
  to_target "a full tmpfs" "$tmpfs/listing.txt"
  # The verdicts held on a full disk: each job's listing cannot be written there, which is a
  # failure of that machine's, tried again, never certlist's verdict on the shard.
  cp -r "$work/shards" "$work/shards-full"
  rm -rf "$work/shards-full/results"
  ln -s "$tmpfs" "$work/shards-full/results"
  head -c 1M /dev/zero >"$tmpfs/filler" 2>/dev/null || true
  outcome "$work/held" "$runner" --retries 1 "$work/shards-full"
  expect_refused "verdicts on a full disk" "$work/held" \
    "certlist-parallel: shard 000000000000 could not be listed: its job on this machine failed *"
  # (Its report too may be lost to the full disk, and with it the reason.)
  [[ $(sed -n 2p "$work/held.err") == "certlist-shards: shard 000000000000 on "*": certlist could not write its listing or report"* ]] ||
    fail "verdicts on a full disk: the job's own line: $(sed -n 2p "$work/held.err")"
  rm -f "$tmpfs/filler"
else
  echo "not checked: a full tmpfs (no mount here: not root, or not allowed)"
fi

step "a reader that has gone"
for program in certlist runner; do
  if [[ $program == certlist ]]; then
    # shellcheck disable=SC2016 # sh's own $1 and $2
    command=(sh -c 'cd "$1" && exec "$2"' sh "$work/listing" "$certlist")
  else
    command=("$runner" "$work/shards")
  fi
  {
    status=0
    "${command[@]}" 2>"$work/gone.err" || status=$?
    echo "$status" >"$work/gone.status"
  } | head -c 1 >/dev/null
  checks=$((checks + 1))
  [[ $(<"$work/gone.status") == 0 && ! -s $work/gone.err ]] ||
    fail "$program, a reader that has gone: status $(<"$work/gone.status"), stderr: $(first_line "$work/gone.err")"
done

step "a locale whose messages are not English"
# de_DE from the locale sources (Debian: locales), compiled into a folder of the test's own.
locale_name=
mkdir "$work/locales"
if localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" >/dev/null 2>&1; then
  locale_name=de_DE.UTF-8
fi
german() { LOCPATH=$work/locales LANGUAGE=de LC_ALL=$locale_name LANG=$locale_name "$@"; }
# The locale takes: no complaint from locale(1), and its decimal comma.
if [[ -z $locale_name || -n $(german locale 2>&1 >/dev/null) ||
  $(german locale decimal_point) != , ]]; then
  finish "full disk"
  skip "no German locale can be made here (localedef and the locales package's sources)"
fi
# Each case under the C locale, then under the German one: the same outcome.
perl "$root/tests/parallel/broken-bundle.pl" printable 700 "$work/bundle.der" "$work/failing.der"
cases=("good bundle|$work/bundle.der|" "failing bundle|$work/failing.der|" "full disk|$work/bundle.der|/dev/full")
for row in "${cases[@]}"; do
  IFS='|' read -r label bundle target <<<"$row"
  for language in C german; do
    prefix=$work/$language
    runner_command=("$runner" --shard-size 128K "$bundle")
    [[ $language == C ]] || runner_command=(german "${runner_command[@]}")
    if [[ -n $target ]]; then
      "${runner_command[@]}" >"$target" 2>"$prefix.err" && echo 0 >"$prefix.status" ||
        echo $? >"$prefix.status"
      : >"$prefix.out"
    else
      outcome "$prefix" "${runner_command[@]}"
    fi
  done
  expect_same "$label, German messages" "$work/C" "$work/german"
done

finish "full disk"
