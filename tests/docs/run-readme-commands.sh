#!/usr/bin/env bash
# The README's commands run as written, in the order a newcomer meets them, each taken from the
# README itself: every line of its sh code blocks either runs here (status 0, or the status the
# README says it ends with) or stands in the table of commands left out below with the reason.
# A command added to the README or changed in it is so either run or refused until the table
# says why it cannot run.
#
# Requirements, the Quick start and Install run in the checkout (the install goes into
# /usr/local and the package into /usr, so this wants root and a machine of its own, as CI
# is); the examples of the other sections run in a scratch folder where this script first
# places the files they name, made from examples/cert.der, with the installed programs on PATH.
# The Quick start's listing and the failure report of "When a certificate fails" must be the
# text the README shows beside them.
#
# Usage: tests/docs/run-readme-commands.sh (from anywhere; it finds the checkout itself)
set -uo pipefail
# shellcheck source=tests/support/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readme=$checkout/README.md
make_scratch "${TMPDIR:-/tmp}"

# Commands that cannot run on a machine of its own, with the reason; the exact line as the
# README has it.
declare -A left_out=(
  ["cmake -S . -B build && cmake --build build -j \"\$(nproc)\" && ctest --test-dir build --output-on-failure"]="CI's first stage runs this very line, checked there to be the README's: every test once is enough"
  ["certlist-gather --ct-log https://log.example/2026h1/ --ct-key MFkwEwYH...== && certlist"]="a live log on the internet with its real key (the tests' made-up logs on 127.0.0.1 stand in: gather_ct_log)"
  ["certlist-gather --ct-log https://log.example/2026h1/ --ct-key MFkwEwYH...== --entries 0-9999"]="a live log on the internet with its real key (gather_ct_log reads ranges of made-up logs)"
  ["certlist-gather --ct-log https://log.example/2026h1/ --ct-key MFkwEwYH...== --ct-since seen.checkpoint --ct-save-checkpoint seen.checkpoint --ct-entries entries.tsv"]="a live log on the internet with its real key (gather_ct_log follows made-up logs grown between runs)"
  ["certlist-parallel --ct-log https://log.example/2026h1/ --ct-key MFkwEwYH...== --sshlogin 8/host1"]="a live log and another machine over ssh (log_listing_over_ssh lists made-up logs on loopback logins)"
  ["certlist-parallel --sshlogin : --sshlogin user@node1 shards >listing.txt   # ... and list here and on node1"]="another machine over ssh (the runner's loopback ssh test stands in)"
)

# Commands that end with another status than 0, as the README says they do.
declare -A expected_status=(
  ["cd damaged && certlist"]=2
)

# The folder each section's examples run in. Requirements, Quick start and Install run first,
# in the checkout; the rest after them, in README order (the introduction's example lists with
# an installed certlist, so it waits for Install too).
declare -A section_folder=(
  ["Requirements"]=$checkout
  ["Quick start"]=$checkout
  ["Install"]=$checkout
  ["introduction"]=$scratch/introduction
  ["Where certificates come from"]=$scratch/where
  ["Bundles larger than memory"]=$scratch/bundles
  ["When a certificate fails"]=$scratch/fails
)
first_sections=("Requirements" "Quick start" "Install")

# The README's sh code blocks as "SECTION<TAB>LINE", a backslash-continued line joined to the
# next; the section is the "## " heading above, "introduction" before the first.
readme_commands() {
  awk '
    /^## / { section = substr($0, 4); next }
    /^ *```sh$/ { inside = 1; next }
    /^ *```$/ { inside = 0; next }
    inside {
      line = $0
      sub(/^ */, "", line)
      if (pending != "") { line = pending line; pending = "" }
      if (line ~ /\\$/) { sub(/\\$/, "", line); pending = line; next }
      if (line != "") print (section == "" ? "introduction" : section) "\t" line
    }' "$readme"
}

# The plain code block right after the README paragraph that ends with the line $1.
readme_block_after() {
  awk -v lead="$1" '
    found == 2 && /^```$/ { exit }
    found == 2 { print }
    found == 1 && /^```$/ { found = 2 }
    $0 == lead { found = 1 }' "$readme"
}

# The files the examples name, from the example bundle: its certificates as PEM, in a PKCS#7
# bundle, beside a private key, indented in YAML, and as DER; the system's trust store stands in
# as the same certificates in the other order (SSL_CERT_FILE), so that the comparison of two
# stores that the README shows finds no difference.
place_files() {
  local bundle=$checkout/examples/cert.der pem=$scratch/certificates
  mkdir -p "$pem" "$scratch/introduction" "$scratch/where" "$scratch/bundles" "$scratch/fails"
  local count=0 offset header length
  while read -r offset header length; do
    tail -c "+$((offset + 1))" "$bundle" | head -c "$((header + length))" >"$pem/$count.der"
    {
      echo "-----BEGIN CERTIFICATE-----"
      base64 -w 64 "$pem/$count.der"
      echo "-----END CERTIFICATE-----"
    } >"$pem/$count.pem"
    count=$((count + 1))
  done < <(openssl asn1parse -inform DER -in "$bundle" |
    sed -n 's/^ *\([0-9]*\):d=0  *hl=\([0-9]*\) *l= *\([0-9]*\) cons:.*/\1 \2 \3/p')
  ((count > 1)) || give_up "no certificates cut out of $bundle"

  local where=${section_folder["Where certificates come from"]} index
  for ((index = 0; index < count; index++)); do cat "$pem/$index.pem"; done >"$where/bundle.pem"
  for ((index = count - 1; index >= 0; index--)); do cat "$pem/$index.pem"; done \
    >"$scratch/system-store.pem"
  openssl crl2pkcs7 -nocrl -certfile "$where/bundle.pem" -outform DER -out "$where/chain.p7b" ||
    give_up "openssl crl2pkcs7 failed"
  {
    cat "$pem/0.pem" "$pem/1.pem"
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 2>/dev/null
  } >"$where/fullchain.pem"
  grep -q 'PRIVATE KEY' "$where/fullchain.pem" || give_up "openssl genpkey failed"
  {
    printf 'apiVersion: v1\nkind: Secret\ntype: kubernetes.io/tls\nstringData:\n  tls.crt: |\n'
    sed 's/^/    /' "$pem/1.pem" "$pem/0.pem"
  } >"$where/tls.yaml"

  cp "$bundle" "${section_folder["introduction"]}/other.der"
  cp "$bundle" "${section_folder["Bundles larger than memory"]}/bundle.der"
  mkdir -p "${section_folder["When a certificate fails"]}/examples"
  cp "$bundle" "${section_folder["When a certificate fails"]}/examples/cert.der"
}

# What the README shows beside a command, compared with what it gave.
check_shown_output() {
  local line=$1 out=$2 err=$3 shown
  case $line in
    *"(cd examples && ../build/certlist)")
      checks=$((checks + 1))
      shown=$(readme_block_after "For the example bundle in \`examples/\` it writes:")
      [[ -n $shown ]] || fail "the README shows no listing for the example bundle"
      [[ $(tail -n "$(wc -l <<<"$shown")" "$out") == "$shown" ]] ||
        fail "the example's listing is not the one the README shows:"$'\n'"$(tail -n 8 "$out")"
      ;;
    "cd damaged && certlist")
      checks=$((checks + 1))
      shown=$(readme_block_after "Standard output stays empty, the status is 2, and standard error begins:")
      [[ -n $shown ]] || fail "the README shows no failure report"
      [[ ! -s $out ]] || fail "the damaged bundle gave a listing"
      [[ $(head -n "$(wc -l <<<"$shown")" "$err") == "$shown" ]] ||
        fail "the failure report is not the one the README shows:"$'\n'"$(cat "$err")"
      ;;
  esac
}

# The programs the README's Install section says a package holds, as its bullet that begins
# with $1 names them (in backquotes), one a line, sorted.
programs_said() {
  awk -v lead="$1" '
    /^## / { install = ($0 == "## Install") }
    install && /^- / { bullet = (index($0, lead) == 3) }
    install && bullet' "$readme" | grep -oE '`certlist[a-z-]*(\.exe)?`' | tr -d '`' | sort -u
}

# What the packages hold is what the README says they hold: the programs in the .deb's
# /usr/bin, and in the .zip (where CI's Windows stage made one), each beside its manual page.
check_package_contents() {
  local deb zip held
  deb=$(compgen -G "$checkout/build-package/certlist_*_amd64.deb" | head -n 1)
  checks=$((checks + 1))
  if [[ -z $deb ]]; then
    fail "no package in build-package/ after the README's package build"
    return
  fi
  held=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed -n 's|^\./usr/bin/\(..*\)$|\1|p' | sort)
  [[ $held == "$(programs_said "Debian")" ]] ||
    fail "the README says the .deb installs"$'\n'"$(programs_said "Debian")"$'\n'"it holds"$'\n'"$held"
  zip=$(compgen -G "$checkout/build-windows/certlist-*-win64.zip" | head -n 1)
  [[ -n $zip ]] || return 0
  checks=$((checks + 1))
  held=$(unzip -Z1 "$zip" | sed -n 's|^\([^/]*/\)\{0,1\}\(certlist[^/]*\.exe\)$|\2|p' | sort)
  [[ $held == "$(programs_said "64-bit Windows")" ]] ||
    fail "the README says the .zip holds"$'\n'"$(programs_said "64-bit Windows")"$'\n'"it holds"$'\n'"$held"
}

# Runs the lines of one section one after another in one shell, as a newcomer types them, so
# that a cd carries over to the next line.
run_section() {
  local section=$1 folder=${section_folder[$1]:-}
  shift
  if [[ -z $folder ]]; then
    fail "the README's section \"$section\" has commands and no folder here to run them in"
    return
  fi
  step "== $section (in ${folder/#$scratch/scratch})"
  cd "$folder" || give_up "no folder $folder"
  local line status expected number=0
  for line in "$@"; do
    number=$((number + 1))
    if [[ -v left_out[$line] ]]; then
      echo "left out: $line"$'\n'"  because: ${left_out[$line]}"
      continue
    fi
    checks=$((checks + 1))
    echo "\$ $line"
    local out=$scratch/output.$number err=$scratch/errors.$number
    eval "$line" >"$out" 2>"$err" </dev/null
    status=$?
    expected=${expected_status[$line]:-0}
    if ((status != expected)); then
      fail "\"$line\" ended with status $status, not $expected:"$'\n'"$(tail -n 40 "$out" "$err")"
      continue
    fi
    check_shown_output "$line" "$out" "$err"
  done
  cd "$checkout" || give_up "no checkout at $checkout"
}

[[ $(id -u) == 0 ]] || skip "installs into /usr and /usr/local: run as root, on a machine of its own"

declare -A lines_of=()
sections=()
while IFS=$'\t' read -r section line; do
  [[ -v lines_of[$section] ]] || sections+=("$section")
  lines_of[$section]+="$line"$'\n'
done < <(readme_commands)
((${#sections[@]} > 0)) || give_up "no sh code block found in $readme"

# Every line the table leaves out must still be in the README: a stale entry hides nothing.
for line in "${!left_out[@]}"; do
  checks=$((checks + 1))
  grep -qxF -- "$line" <(readme_commands | cut -f 2-) ||
    fail "left out, but not in the README (any more): $line"
done

place_files
export SSL_CERT_FILE=$scratch/system-store.pem
export PATH=/usr/local/bin:$PATH

ordered=("${first_sections[@]}")
for section in "${sections[@]}"; do
  [[ " ${first_sections[*]} " == *" $section "* ]] || ordered+=("$section")
done
for section in "${ordered[@]}"; do
  [[ -v lines_of[$section] ]] || give_up "the README has no commands under \"## $section\""
  mapfile -t section_lines < <(printf '%s' "${lines_of[$section]}")
  run_section "$section" "${section_lines[@]}"
  [[ $section != "Install" ]] || check_package_contents
done

finish "README commands as written"
