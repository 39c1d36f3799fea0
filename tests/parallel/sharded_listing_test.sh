#!/usr/bin/env bash
# Lists bundles shard by shard through certlist-parallel and checks that the outcome equals one
# certlist run over the whole bundle: standard output octet for octet, standard error (its
# first line above all) and the exit status. The bundles: the example bundle, the key
# fixtures, inputs the end-to-end tests use, the fuzzing regressions and a fixed sample of the
# corpus, a generated bundle of 3,000 certificates, an empty file, and faults placed in the
# first, a middle and the last shard; each split into shards of one octet (a certificate
# each), of a few certificates, and of more than the whole file. Then the runner's own
# behaviour: a folder of shards listed as it is (only its results/ written), standard input
# (closed too), kept shards, a folder without its manifest refused, usage and infrastructure
# failures (exit 1), a held listing damaged before it is written; held verdicts: a run
# terminated and resumed (no shard listed twice, counted by a certlist beside the runner that
# logs its shards), verdicts tampered with listed again, a failing shard listed once, a job
# tried again; progress in a terminal (script(1)) and not in a file; and the temporary folder
# gone after every run, an interrupted one included.
#
#   tests/parallel/sharded_listing_test.sh BUILD_DIR MAKE_WORKLOAD [--sanitized]
#
# BUILD_DIR holds certlist, certlist-split and certlist-parallel; MAKE_WORKLOAD is
# bench/make_workload built. Needs GNU parallel and perl. --sanitized (a build under the
# sanitizers, where each certlist start costs several times more) generates 600 certificates
# instead of 3,000.
set -euo pipefail

if (($# < 2 || $# > 3)) || [[ ${3:---sanitized} != --sanitized ]]; then
  echo "usage: $0 BUILD_DIR MAKE_WORKLOAD [--sanitized]" >&2
  exit 64
fi
# shellcheck source=tests/parallel/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
programs_under_test "$1"
make_workload=$2
generated=3000
[[ -z ${3:-} ]] || generated=600
broken_bundle=$root/tests/parallel/broken-bundle.pl
[[ -x $make_workload ]] || give_up "$make_workload is not built"

# A space and a quote in every path the runner is given, its temporary folder's included.
make_scratch "${TMPDIR:-/tmp}"
work="$scratch/it's here"
mkdir "$work" "$work/tmp" "$work/bundles"
export TMPDIR="$work/tmp"

# sharded ARGUMENT...: the runner with these arguments, its outcome in $work/sharded.*.
sharded() { outcome "$work/sharded" "$runner" "$@"; }

# Whatever the outcome, the runner leaves nothing in its temporary folder's parent.
expect_no_leftovers() {
  if [[ -n $(ls -A "$TMPDIR") ]]; then
    fail "$1: left behind in TMPDIR: $(ls -A "$TMPDIR")"
    rm -rf "${TMPDIR:?}"/*
  fi
}

# expect_as_one_run LABEL: the last sharded run ended as the last one run did.
expect_as_one_run() {
  expect_same "$1" "$work/one" "$work/sharded"
  expect_no_leftovers "$1"
}

# expect_runner_refused LABEL FIRST_LINE: the last sharded run failed on its own account.
expect_runner_refused() {
  expect_refused "$1" "$work/sharded" "$2"
  expect_no_leftovers "$1"
}

# check_bundle LABEL BUNDLE SIZE...: split into shards of each SIZE; the first size runs one
# job at a time, the others as many as GNU parallel runs by default.
check_bundle() {
  local label=$1 bundle=$2
  shift 2
  one_run "$bundle" "$work/one"
  local jobs=(--jobs 1)
  for size in "$@"; do
    sharded "${jobs[@]}" --shard-size "$size" "$bundle"
    expect_as_one_run "$label, shards of $size${jobs[*]:+, ${jobs[*]}}"
    jobs=()
  done
}

bundles=$work/bundles

# --- Bundles, each split three ways ------------------------------------------------------------

cp "$root/examples/cert.der" "$bundles/example.der"
check_bundle "example bundle" "$bundles/example.der" 1 1K 1G

# The example bundle and the key fixtures: thirteen certificates of every key type.
cat "$root/examples/cert.der" "$root"/tests/fixtures/keys/*.der >"$bundles/thirteen.der"
check_bundle "example bundle and key fixtures" "$bundles/thirteen.der" 1 2K 1G

: >"$bundles/empty.der"
check_bundle "empty file" "$bundles/empty.der" 1

# As in the end-to-end tests: a certificate in text form, and a good one with a zero after it.
printf -- '-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUZ\n' >"$bundles/pem-text.der"
check_bundle "a certificate in text form" "$bundles/pem-text.der" 1 1G
{ cat "$root/tests/fixtures/keys/ec-p256.der" && printf '\0'; } >"$bundles/then-zero.der"
check_bundle "a certificate, then one zero octet" "$bundles/then-zero.der" 1 1G

step "faults in the first, a middle and the last shard"
# Faults in the first (0), a middle (6) and the last (12) certificate of the thirteen; in
# shards of 2K (two or three certificates) they fall in the first, a middle and the last shard.
for fault in validity printable outer cut trailing; do
  for index in 0 6 12; do
    perl "$broken_bundle" "$fault" "$index" "$bundles/thirteen.der" "$bundles/broken.der"
    check_bundle "fault $fault in certificate $index of 13" "$bundles/broken.der" 1 2K 1G
  done
done

# Two faults, the later one in a shard that may well fail first: the earlier one is reported.
perl "$broken_bundle" printable 11 "$bundles/thirteen.der" "$bundles/late.der"
perl "$broken_bundle" validity 4 "$bundles/late.der" "$bundles/two-faults.der"
check_bundle "faults in certificates 4 and 11 of 13" "$bundles/two-faults.der" 1 2K 1G

step "the fuzzing regressions"
# The inputs that once found faults: one of them is 16,384 tiny elements, so no 1-octet shards.
for input in "$root"/fuzz/corpus/regressions/*/*; do
  check_bundle "regression ${input#"$root"/}" "$input" 4K 1G
done

step "fifty corpus inputs"
# A fixed sample of the corpus: every twentieth input of the two targets that read whole
# bundles, fifty in all, each element a shard (most are one shard whole).
sample=0
for target in listing_run_fuzzer read_certificates_fuzzer; do
  mapfile -t inputs < <(find "$root/fuzz/corpus/$target" -type f | LC_ALL=C sort)
  for ((i = 0; i < ${#inputs[@]} && sample < 50; i += 20)); do
    check_bundle "corpus ${inputs[i]#"$root"/}" "${inputs[i]}" 1
    sample=$((sample + 1))
  done
done

step "$generated generated certificates"
# Generated certificates of about 1.5 KB: shards of one, about ten, and all of them.
"$make_workload" "$generated" 13 "$bundles/workload.der" >/dev/null
check_bundle "$generated generated certificates" "$bundles/workload.der" 16K 1 1G

# --- Folders of shards, standard input, kept shards --------------------------------------------

step "folders of shards, standard input, kept shards"
for name in thirteen broken two-faults; do
  shards="$work/shards of $name"
  "$splitter" --shard-size 2K "$bundles/$name.der" "$shards"
  before=$(snapshot "$shards")
  one_run "$bundles/$name.der" "$work/one"
  sharded "$shards"
  expect_as_one_run "folder of shards of $name"
  # The verdicts are held beside the shards, in results/; nothing else is written there.
  [[ $(snapshot "$shards" results) == "$before" ]] || fail "folder of shards of $name: it was written to"
  sharded --jobs 3 "$shards/"
  expect_as_one_run "folder of shards of $name, given with a slash, --jobs 3"
done

one_run "$bundles/two-faults.der" "$work/one"
sharded --shard-size 2K - <"$bundles/two-faults.der"
expect_as_one_run "two faults from standard input"
one_run "$bundles/thirteen.der" "$work/one"
sharded --shard-size=1K --jobs=2 - <"$bundles/thirteen.der"
expect_as_one_run "thirteen from standard input, options with ="

# ":" runs the shards here by way of GNU parallel's remote machinery (work folders, transfers
# that do nothing here); the work folders it makes under ~/.parallel/tmp must go again.
home=$work/home
mkdir "$home"
for name in thirteen two-faults; do
  one_run "$bundles/$name.der" "$work/one"
  HOME=$home sharded --sshlogin : --shard-size 2K "$bundles/$name.der"
  expect_as_one_run "$name, --sshlogin :"
  left=$(find "$home/.parallel/tmp" -mindepth 1 -maxdepth 1 ! -name sshlogin 2>/dev/null || true)
  [[ -z $left ]] || fail "$name, --sshlogin :: left behind: $left"
done

kept="$work/kept shards"
one_run "$bundles/thirteen.der" "$work/one"
sharded --keep-shards "$kept" --shard-size 2K "$bundles/thirteen.der"
expect_as_one_run "thirteen, shards kept"
[[ -f $kept/shards && -f $kept/000000000000/cert.der ]] || fail "kept shards: no manifest or shard"
sharded "$kept"
expect_as_one_run "thirteen, the kept shards listed again"

# Standard input is read for "-" only: a bundle named or a folder of shards lists with it
# closed, as some schedulers start their jobs; "-" then is refused.
one_run "$bundles/thirteen.der" "$work/one"
sharded "$kept" <&-
expect_as_one_run "kept shards, standard input closed"
sharded --shard-size 2K "$bundles/thirteen.der" <&-
expect_as_one_run "thirteen, standard input closed"
sharded - <&-
expect_runner_refused "-, standard input closed" \
  "certlist-parallel: standard input is closed: no bundle to read from -"

# As with certlist, standard output lost (closed, or a reader that leaves after one octet) is no
# failure: status 0 and nothing said.
status=0
"$runner" "$kept" >&- 2>"$work/sharded.err" || status=$?
checks=$((checks + 1))
if ((status != 0)) || [[ -s $work/sharded.err ]]; then
  fail "standard output closed: status $status, stderr: $(first_line "$work/sharded.err")"
fi
{
  status=0
  "$runner" --shard-size 64K "$bundles/workload.der" 2>"$work/sharded.err" || status=$?
  echo "$status" >"$work/status"
} | head -c 1 >/dev/null
status=$(<"$work/status")
checks=$((checks + 1))
if ((status != 0)) || [[ -s $work/sharded.err ]]; then
  fail "a reader that leaves: status $status, stderr: $(first_line "$work/sharded.err")"
fi

# --- Refusals: usage, incomplete splits, infrastructure ------------------------------------------

step "refusals"
incomplete="$work/incomplete"
cp -r "$kept" "$incomplete"
rm "$incomplete/shards"
sharded "$incomplete"
expect_runner_refused "folder without a manifest" \
  "certlist-parallel: $incomplete: not a complete split (no shards manifest)"
mkdir "$work/empty folder"
sharded "$work/empty folder"
expect_runner_refused "empty folder" \
  "certlist-parallel: $work/empty folder: not a complete split (no shards manifest)"

cp -r "$kept" "$incomplete-2"
rm -r "$incomplete-2/000000000002"
sharded "$incomplete-2"
expect_runner_refused "a shard missing" "certlist-parallel: $incomplete-2: shard 000000000002 is missing *"
cp -r "$kept" "$incomplete-3"
printf 'x' >>"$incomplete-3/000000000001/cert.der"
sharded "$incomplete-3"
expect_runner_refused "a shard grown" \
  "certlist-parallel: $incomplete-3: shard 000000000001 holds * octets, the manifest says *"
cp -r "$kept" "$incomplete-4"
head -n 3 "$kept/shards" >"$incomplete-4/shards"
sharded "$incomplete-4"
expect_runner_refused "a manifest cut short" \
  "certlist-parallel: $incomplete-4/shards: not a shards manifest: line 4"
cp -r "$kept" "$incomplete-5"
printf 'certlist shards\ncount 3\noctets 5000\n' >"$incomplete-5/shards"
sharded "$incomplete-5"
expect_runner_refused "a manifest of an earlier split" \
  "certlist-parallel: $incomplete-5/shards: a shards manifest of an earlier certlist-split, *"

sharded --jobs 0 "$bundles/example.der"
expect_runner_refused "--jobs 0" "certlist-parallel: --jobs: not a positive number of jobs: 0"
sharded --jobs 50% "$bundles/example.der"
expect_runner_refused "--jobs 50%" "certlist-parallel: --jobs: not a positive number of jobs: 50%"
sharded --jobs
expect_runner_refused "--jobs without a value" "certlist-parallel: --jobs needs a value"
sharded
expect_runner_refused "no bundle" "certlist-parallel: expected one BUNDLE or DIR, got 0"
sharded "$bundles/example.der" "$bundles/example.der"
expect_runner_refused "two bundles" "certlist-parallel: expected one BUNDLE or DIR, got 2"
sharded --frobnicate "$bundles/example.der"
expect_runner_refused "an unknown option" "certlist-parallel: unknown option: --frobnicate"
sharded --shard-size 1K "$kept"
expect_runner_refused "a shard size for a folder of shards" \
  "certlist-parallel: --shard-size and --keep-shards apply to a BUNDLE*"
sharded "$work/no such bundle"
expect_runner_refused "no such bundle" \
  "certlist-parallel: could not split $work/no such bundle into shards (certlist-split ended *"
[[ $(sed -n 2p "$work/sharded.err") == "certlist-split: "* ]] ||
  fail "no such bundle: the splitter's message does not follow"
# Kept shards of another bundle are not taken for this one's, nor those of this bundle once it
# changed, even where its size stays; a folder that is not empty and holds no split is not split
# into.
another_bundle_refused="certlist-parallel: $kept holds the shards of another bundle, or of this one before it changed: *"
sharded --keep-shards "$kept" "$bundles/example.der"
expect_runner_refused "kept shards of another bundle" "$another_bundle_refused"
perl "$broken_bundle" printable 6 "$bundles/thirteen.der" "$bundles/same-size.der"
[[ $(stat -c %s "$bundles/same-size.der") == $(stat -c %s "$bundles/thirteen.der") ]] ||
  give_up "the bundle of the same size is not of the same size"
sharded --keep-shards "$kept" "$bundles/same-size.der"
expect_runner_refused "kept shards of another bundle of the same size" "$another_bundle_refused"
cp -p "$bundles/thirteen.der" "$bundles/copy.der"
sharded --keep-shards "$kept" "$bundles/copy.der"
expect_runner_refused "kept shards, a copy of their bundle" "$another_bundle_refused"
mkdir "$work/not empty" && : >"$work/not empty/a file"
sharded --keep-shards "$work/not empty" "$bundles/example.der"
expect_runner_refused "kept shards into a folder that is not empty" "certlist-parallel: could not split *"

# A runner beside stand-ins for certlist: none at all, one killed by a signal in one shard, one
# that exits with a status certlist never gives.
stand_ins=$work/stand-ins
mkdir "$stand_ins"
# The helper a copy too: its job runs the certlist beside its own file.
cp "$runner" "$splitter" "$helper" "$stand_ins/"
sharded_with_stand_in() {
  PATH=/usr/bin:/bin outcome "$work/sharded" "$stand_ins/certlist-parallel" "$@"
}
if PATH=/usr/bin:/bin command -v certlist >/dev/null; then
  echo "not checked: no certlist (one is installed on PATH)"
else
  sharded_with_stand_in "$bundles/thirteen.der"
  expect_runner_refused "no certlist" \
    "certlist-parallel: certlist not found beside certlist-parallel or on PATH"
fi
cat >"$stand_ins/certlist" <<'EOF'
#!/bin/sh
# Killed in the second shard, as by the kernel's OOM killer; the others list nothing.
case $PWD in */000000000001) kill -KILL $$ ;; esac
exit 0
EOF
chmod +x "$stand_ins/certlist"
# The first line names the shard and the machine, the job's own line what became of certlist.
sharded_with_stand_in --shard-size 2K "$bundles/thirteen.der"
expect_runner_refused "certlist killed" \
  "certlist-parallel: shard 000000000001 could not be listed: its job on this machine failed *"
[[ $(sed -n 2p "$work/sharded.err") == "certlist-shards: shard 000000000001 on "*": "*"certlist was ended by signal 9" ]] ||
  fail "certlist killed: the job's message does not follow: $(sed -n 2p "$work/sharded.err")"
printf '#!/bin/sh\nexit 3\n' >"$stand_ins/certlist"
sharded_with_stand_in --shard-size 2K "$bundles/thirteen.der"
expect_runner_refused "certlist ends with 3" \
  "certlist-parallel: shard 000000000000 could not be listed: its job on this machine failed *"
[[ $(sed -n 2p "$work/sharded.err") == *"certlist ended with status 3" ]] ||
  fail "certlist ends with 3: the job's message does not follow: $(sed -n 2p "$work/sharded.err")"
printf 'not a program\n' >"$stand_ins/certlist"
sharded_with_stand_in --shard-size 2K "$bundles/thirteen.der"
expect_runner_refused "certlist that cannot run" \
  "certlist-parallel: shard 000000000000 could not be listed: *"
[[ $(sed -n 2p "$work/sharded.err") == *"certlist ended with status 127: "*"not found" ]] ||
  fail "certlist that cannot run: the shell's message does not follow: $(sed -n 2p "$work/sharded.err")"

# A held listing that cannot be read as it was written is a failure of the run, not a shorter
# listing: a certlist beside the runner damages the first shard's listing while the last shard
# runs (one job at a time), after which no octet may go out.
cat >"$stand_ins/certlist" <<EOF
#!/bin/sh
case \$PWD in
  */000000000005)
    held=\$(find "\$TMPDIR" -path '*/000000000000.run/out' | head -n 1)
    case \$DAMAGE in
      removed) rm -- "\$held" ;;
      folder) rm -- "\$held" && mkdir -- "\$held" ;;
      shortened) sed -i '\$d' -- "\$held" ;;
      unreadable) chmod 0 -- "\$held" ;;
    esac
    ;;
esac
exec "$certlist"
EOF
chmod +x "$stand_ins/certlist"
for damage in removed folder shortened unreadable; do
  if [[ $damage == unreadable ]] && (($(id -u) == 0)); then
    echo "not checked: a listing made unreadable (root reads it all the same)"
    continue
  fi
  DAMAGE=$damage sharded_with_stand_in --jobs 1 --shard-size 2K "$bundles/thirteen.der"
  expect_runner_refused "held listing $damage" "certlist-parallel: shard 000000000000: its listing *"
done

step "held verdicts, resumed runs, tries again"
# A certlist beside the runner that logs the shard it lists, taking SLOW seconds first.
cat >"$stand_ins/certlist" <<EOF
#!/bin/sh
echo "\${PWD##*/}" >>"$work/runs.log"
[ -z "\$SLOW" ] || sleep "\$SLOW"
exec "$certlist"
EOF
chmod +x "$stand_ins/certlist"
# runs: the shards listed since the last call, one name a line, sorted.
runs() {
  LC_ALL=C sort -- "$work/runs.log"
  : >"$work/runs.log"
}
: >"$work/runs.log"
# held FOLDER: the shards with a held record.
held() { (cd "$1/results" && find . -mindepth 2 -name verdict | sed 's|^\./||; s|\.run/verdict$||' | LC_ALL=C sort); }

# Terminated after a few shards (one at a time, a third of a second each), then the same
# command again: the listing of one run, and no shard listed twice. Once more: nothing listed.
resumed="$work/resumed shards"
one_run "$bundles/thirteen.der" "$work/one"
set -m
SLOW=0.3 PATH=/usr/bin:/bin "$stand_ins/certlist-parallel" --jobs 1 --keep-shards "$resumed" \
  --shard-size 1K "$bundles/thirteen.der" >/dev/null 2>&1 &
pid=$!
for ((tries = 0; tries < 200; tries++)); do
  (($(find "$resumed/results" -name verdict 2>/dev/null | wc -l) < 3)) || break
  sleep 0.05
done
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
set +m
checks=$((checks + 1))
((status == 143)) || fail "terminated run: status $status"
listed_before=$(held "$resumed")
: >"$work/runs.log"
sharded_with_stand_in --jobs 1 --keep-shards "$resumed" --shard-size 1K "$bundles/thirteen.der"
expect_as_one_run "thirteen, resumed after SIGTERM"
listed_again=$(comm -12 <(echo "$listed_before") <(runs))
checks=$((checks + 1))
[[ -n $listed_before && -z $listed_again ]] ||
  fail "resumed run: held before: $listed_before; listed again: $listed_again"
[[ $(held "$resumed") == "$(seq -f '%012.0f' 0 8)" ]] ||
  fail "resumed run: not every shard's verdict is held: $(held "$resumed" | tr '\n' ' ')"
sharded_with_stand_in --keep-shards "$resumed" "$bundles/thirteen.der"
expect_as_one_run "thirteen, the same command once more"
checks=$((checks + 1))
[[ -z $(runs) ]] || fail "a run with every verdict held listed shards again"

# Held verdicts that do not match what is there now are listed again, and only they: a listing
# changed in one octet, a report made a folder, a record cut short, a shard written anew.
cd "$resumed"
printf 'X' | dd of=results/000000000001.run/out bs=1 seek=3 conv=notrunc status=none
rm results/000000000003.run/err && mkdir results/000000000003.run/err
head -c 5 results/000000000005.run/verdict >results/verdict.part
mv results/verdict.part results/000000000005.run/verdict
cp 000000000007/cert.der shard.new && mv shard.new 000000000007/cert.der
cd - >/dev/null
sharded_with_stand_in "$resumed"
expect_as_one_run "thirteen, held verdicts tampered with"
checks=$((checks + 1))
[[ $(runs | tr '\n' ' ') == "000000000001 000000000003 000000000005 000000000007 " ]] ||
  fail "tampered verdicts: listed again: $(runs | tr '\n' ' ')"

# A failing shard's verdict is final: held, and the report comes from it again. GNU parallel
# tries a failed job again before it stops the run, so the failing shard is listed up to
# --retries + 1 times (certlist gives the same verdict each time); every other shard once.
resumed_failing="$work/resumed failing shards"
one_run "$bundles/two-faults.der" "$work/one"
sharded_with_stand_in --jobs 1 --keep-shards "$resumed_failing" --shard-size 1K \
  "$bundles/two-faults.der"
expect_as_one_run "two faults, shards kept"
checks=$((checks + 1))
listed=$(runs)
[[ $(uniq -c <<<"$listed" | awk '$1 != 1 { print $1 }') == 3 ]] ||
  fail "two faults: not one shard listed three times, the others once: $(tr '\n' ' ' <<<"$listed")"
sharded_with_stand_in --jobs 1 --keep-shards "$resumed_failing" "$bundles/two-faults.der"
expect_as_one_run "two faults, the same command again"
checks=$((checks + 1))
[[ -z $(runs) ]] || fail "two faults: shards listed again"

# A job that fails for want of its machine (here: certlist killed once, in its first try of
# the second shard) is tried again, by default up to twice more; with --retries 0 not at all.
cat >"$stand_ins/certlist" <<EOF
#!/bin/sh
echo "\${PWD##*/}" >>"$work/runs.log"
case \$PWD in
  */000000000001) [ -e "$work/killed" ] || { : >"$work/killed"; kill -KILL \$\$; } ;;
esac
exec "$certlist"
EOF
one_run "$bundles/thirteen.der" "$work/one"
rm -f "$work/killed"
sharded_with_stand_in --shard-size 2K "$bundles/thirteen.der"
expect_as_one_run "certlist killed once, tried again"
checks=$((checks + 1))
[[ $(runs | grep -c 000000000001) == 2 ]] || fail "certlist killed once: not tried twice"
rm -f "$work/killed"
sharded_with_stand_in --retries 0 --shard-size 2K "$bundles/thirteen.der"
expect_runner_refused "certlist killed once, --retries 0" \
  "certlist-parallel: shard 000000000001 could not be listed: its job on this machine failed *"
runs >/dev/null

step "progress"
# In a terminal (script(1) gives a pseudo-terminal) the split and the listing show their
# progress on standard error; --quiet shows none; a file gets none unless --progress asks. A
# failure's report still starts on a line of its own.
if ! command -v script >/dev/null; then
  echo "not checked: progress in a terminal (no script(1), package bsdutils)"
else
  one_run "$bundles/thirteen.der" "$work/one"
  for quiet in "" --quiet; do
    label="progress in a terminal${quiet:+, $quiet}"
    printf -v command '%q ' "$runner" $quiet --shard-size 1K "$bundles/thirteen.der"
    script -q -e -c "$command >$(printf %q "$work/sharded.out")" /dev/null \
      >"$work/terminal" </dev/null && echo 0 >"$work/sharded.status" ||
      echo $? >"$work/sharded.status"
    : >"$work/sharded.err"
    expect_as_one_run "$label"
    checks=$((checks + 1))
    if [[ -z $quiet ]]; then
      # certlist-split's own line, then GNU parallel's bar.
      grep -q 'certlist-split: splitting: .* (100%), done\.' "$work/terminal" &&
        grep -q '100% 9:0=' "$work/terminal" ||
        fail "$label: no progress seen: $(tr '\r\033' '|~' <"$work/terminal" | head -c 300)"
    else
      [[ ! -s $work/terminal ]] || fail "$label: $(tr '\r\033' '|~' <"$work/terminal" | head -c 300)"
    fi
  done
fi
one_run "$bundles/two-faults.der" "$work/one"
sharded --progress --shard-size 1K "$bundles/two-faults.der"
checks=$((checks + 1))
grep -q 'certlist-split: splitting: ' "$work/sharded.err" && grep -q '% [0-9]*:[0-9]*=' "$work/sharded.err" ||
  fail "--progress, standard error a file: no progress there"
# The report follows the progress line's end whole, from the start of a line.
report_size=$(wc -c <"$work/one.err")
[[ $(tail -c "$report_size" "$work/sharded.err") == "$(<"$work/one.err")" &&
  $(tail -c "$((report_size + 1))" "$work/sharded.err" | head -c 1 | tr '\n' N) == N ]] ||
  fail "--progress: the report is not whole on lines of its own"

step "interruptions"
# Interrupted while the shards run: the stand-in waits, the runner gets SIGTERM or SIGINT. Job
# control puts it in a process group of its own, where SIGINT is not ignored as it would be
# for a background job without.
printf '#!/bin/sh\necho $$ >>"%s"\nexec sleep 60\n' "$scratch/stand-in-pids" >"$stand_ins/certlist"
set -m
for signal in TERM INT; do
  PATH=/usr/bin:/bin "$stand_ins/certlist-parallel" --shard-size 2K "$bundles/thirteen.der" \
    >/dev/null 2>&1 &
  pid=$!
  for ((tries = 0; tries < 100; tries++)); do
    [[ -z $(find "$TMPDIR" -path '*/results/*.run' -print -quit 2>/dev/null) ]] || break
    sleep 0.1
  done
  sleep 0.5
  started=$SECONDS
  kill -s "$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  checks=$((checks + 1))
  ((SECONDS - started < 20)) || fail "SIG$signal: the runner took $((SECONDS - started)) s to end"
  ((status == 128 + $(kill -l "$signal"))) || fail "SIG$signal: status $status"
  expect_no_leftovers "SIG$signal"
  while read -r stand_in; do
    # Ended is enough: where nothing reaps orphans, they stay as zombies.
    if [[ $(ps -o stat= -p "$stand_in") == [^Z]* ]]; then
      fail "SIG$signal: a certlist of the runner still runs"
      kill "$stand_in"
    fi
  done <"$scratch/stand-in-pids"
  rm "$scratch/stand-in-pids"
done

# Killed with SIGKILL (as by the OOM killer) while a shard is listed: GNU parallel, tied to the
# runner, starts no new job; the job that runs ends on its own once its gate opens, and then
# nothing of the run is left. Every process of the run carries a mark in its environment, so
# that none is missed.
gate=$scratch/gate
mkfifo "$gate"
cat >"$stand_ins/certlist" <<EOF
#!/bin/sh
echo "\${PWD##*/}" >>"$work/runs.log"
read go <"$gate"
exec "$certlist"
EOF
chmod +x "$stand_ins/certlist"
: >"$work/runs.log"
mark=certlist-test-killed-$$
CERTLIST_TEST_MARK=$mark PATH=/usr/bin:/bin "$stand_ins/certlist-parallel" --jobs 1 \
  --shard-size 2K "$bundles/thirteen.der" >/dev/null 2>&1 &
pid=$!
for ((tries = 0; tries < 200; tries++)); do
  [[ ! -s $work/runs.log ]] && sleep 0.1 || break
done
kill -KILL "$pid"
wait "$pid" || true
# The shard's certlist reads its gate; then it lists and ends.
timeout 20 sh -c 'echo go >"$1"' sh "$gate" || fail "SIGKILL: the running job was not at its gate"
marked() { grep -l -s -z -x "CERTLIST_TEST_MARK=$mark" /proc/[0-9]*/environ 2>/dev/null || true; }
for ((tries = 0; tries < 300; tries++)); do
  [[ -n $(marked) ]] && sleep 0.1 || break
done
checks=$((checks + 1))
[[ -z $(marked) ]] || fail "SIGKILL: processes of the run still there: $(marked | tr '\n' ' ')"
[[ $(runs | tr '\n' ' ') == "000000000000 " ]] ||
  fail "SIGKILL: jobs were started after the runner was killed: $(runs | tr '\n' ' ')"
# What a killed runner leaves (its temporary folder) is the man page's to say, not a failure.
rm -rf "${TMPDIR:?}"/*
set +m

finish "sharded listing"
