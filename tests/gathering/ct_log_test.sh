#!/usr/bin/env bash
# certlist-gather --ct-log against made-up static-ct-api logs that make_ct_log writes (its own
# Merkle tree the reference), served on 127.0.0.1 by the tests' HTTP server with gzip on the
# data tiles and one request answered 503 first:
#   ct_log_test.sh SOURCE_DIR GATHER CERTLIST MAKE_CT_LOG [RUNNER...]
# RUNNER (wine for the Windows build) runs GATHER, CERTLIST and MAKE_CT_LOG.
#
# A log of 70,000 entries (a full level-1 tile and partial tiles at every level, precertificates
# among the entries) gathers whole, by ranges across a level-1 tile edge and inside the last
# partial tile, from a mirror folder and over HTTPS (a test CA, trusted through SSL_CERT_FILE on
# Linux, in Wine's Root store under Wine), octet for octet equal to what make_ct_log says its
# entries list, and certlist lists it. A log that grew past its checkpoint gathers where the
# partial tiles whose full tiles exist are no longer served, and against a checkpoint saved
# earlier. A data tile or a level-1 tile with one octet changed, a missing or short data tile,
# a pre_certificate that does not bind, an entry whose certificate field holds two
# certificates, another log's key and a range beyond the tree are
# refused with status 1, the message naming the tile, the entry or the size, and FILE as it was.
# A get-entries response gathers as an input file.
#
# Outages and hostile answers, a mode of the server each: a server that refuses connections,
# then answers 503, for 15 s is waited out with the default patience and ends the gather with
# status 3 under --ct-patience 5s; a body cut short of its Content-Length and a gzip stream cut
# short are transfer failures (status 3 once the patience runs out); an HTML page with status 200
# and a mirror of gzip-compressed tiles are named as what they are; a user name and password in
# the URL are sent and shown in no message; HTTP:// and HTTPS:// in capitals are read; a URL with
# a query string is refused; and, on Linux, a log serving data tiles of 64 MiB, the cap of one
# answer, keeps certlist-gather under 256 MiB resident.
set -euo pipefail

# shellcheck source=tests/support/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
if (($# < 4)); then
  echo "usage: $0 SOURCE_DIR GATHER CERTLIST MAKE_CT_LOG [RUNNER...]" >&2
  exit 64
fi
source_dir=$(cd "$1" && pwd)
gather=$(realpath "$2")
certlist=$(realpath "$3")
make_ct_log=$(realpath "$4")
shift 4
runner=("$@")
server_script=$source_dir/tests/support/http_test_server.py
command -v python3 >/dev/null || skip "no python3 for the HTTP server"

make_scratch "${TMPDIR:-/tmp}"
# Tools under Wine take relative paths: everything below is named from here.
cd "$scratch"

run() { "${runner[@]}" "$@"; }

# --- Servers -----------------------------------------------------------------------------------

# start_server NAME ARGUMENTS... and ${ports[NAME]}: tests/support/http_server.sh.
# shellcheck source=tests/support/http_server.sh
source "$source_dir/tests/support/http_server.sh"

# --- The logs ----------------------------------------------------------------------------------

step "writing the logs"
# Served under served/, each log in OUT/log/ beside its key and expected certificates.
mkdir served
# main: 70,000 entries, every fifth a precertificate; the slices the ranges below take.
ranges=(65530-65545 69900-69950 69999-69999)
slices=(--slice 0-999)
for range in "${ranges[@]}"; do slices+=(--slice "$range"); done
# make_log NAME OPTIONS...: make_ct_log writes the log NAME under served/.
make_log() {
  local name=$1
  shift
  run "$make_ct_log" "served/$name" "$@" 2>make_ct_log.err ||
    give_up "make_ct_log $name: $(cat make_ct_log.err)"
}
make_log main --entries 70000 --precert-every 5 "${slices[@]}" --get-entries 1000-1299 \
  --slice 1000-1299
# grown: 66,048 entries (258 full data tiles), its checkpoint at 65,900 (partial data tile
# 257.p/108, whose full tile exists), an RSA key, and a checkpoint saved earlier at 65,800.
make_log grown --entries 66048 --checkpoint-size 65900 --key rsa --old-checkpoint 65800 \
  --slice 0-65799
# other: a log of its own key; unbound: entry 300's pre_certificate does not bind.
make_log other --entries 10
make_log unbound --entries 600 --unbound-precert 300
# doubled: entry 400's certificate field holds its certificate twice, hashed so.
make_log doubled --entries 600 --doubled-certificate 400

# damage NAME FILE COMMAND...: served/NAME/log, a copy of main's log (linked, but FILE copied)
# whose FILE COMMAND then changes.
damage() {
  local name=$1 file=$2
  shift 2
  mkdir -p "served/$name"
  cp -al served/main/log "served/$name/log"
  cp --remove-destination "served/main/log/$file" "served/$name/log/$file"
  "$@" "served/$name/log/$file"
}
# flip_octet OFFSET FILE: one octet of FILE changed.
flip_octet() {
  local offset=$1 file=$2 octet
  octet=$(od -An -tu1 -j "$offset" -N 1 "$file" | tr -d ' ')
  printf '%b' "\\0$(printf %03o $((octet ^ 0x01)))" |
    dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
# Octet 200 of a data tile lies in its first entry's certificate; octet 1000 of a level tile in
# its 32nd hash.
damage bad-data tile/data/100 flip_octet 200
damage bad-level tile/1/000 flip_octet 1000
damage short-data tile/data/050 truncate -s -100
damage missing-data tile/data/050 rm
# Copies of main's log for the server's hostile modes: the mode names the folder.
for name in cut gzip-cut html private; do
  mkdir -p "served/$name"
  cp -al served/main/log "served/$name/log"
done
# private-bad: bad-data's log behind the password.
mkdir -p served/private-bad
cp -al served/bad-data/log served/private-bad/log
# A mirror that kept the tiles as a server sent them, gzip-compressed.
mkdir -p served/gzipped
cp -al served/main/log served/gzipped/log
gzip -c served/main/log/tile/data/000 >gzipped-000
cp --remove-destination gzipped-000 served/gzipped/log/tile/data/000

step "starting the servers"
start_server plain --root served --gzip-under /main/log/tile/data/ \
  --fail-once /main/log/tile/data/100 --closed-port-file plain.closed \
  --cut-short-under /cut/log/tile/data/ --gzip-cut-under /gzip-cut/log/tile/data/ \
  --html-under /html/log/tile/data/ --basic-auth /private user:secret
# The grown log at the root: its partial tiles 257.p/108 answer 404, their full tiles exist.
start_server grown --root served/grown/log --gzip-under /tile/data/ --not-found-containing 257.p/
url=http://127.0.0.1:${ports[plain]}
main_key=$(cat served/main/key.b64)

# --- Gathers that succeed ----------------------------------------------------------------------

# expect_gathers NAME EXPECTED ARGUMENTS... and expect_refused NAME TEXT ARGUMENTS...
# shellcheck source=tests/support/gather_expectations.sh
source "$source_dir/tests/support/gather_expectations.sh"

step "gathering"
expect_gathers "whole log over HTTP" served/main/expected.der \
  --ct-log "$url/main/log/" --ct-key "$main_key"
# A data tile asked for first is answered 503: the gather asked again.
checks=$((checks + 1))
asked=$(grep ' /main/log/tile/data/100$' plain.requests | head -n 2 | cut -d ' ' -f 1 |
  tr '\n' ' ' || true)
[[ $asked == "503 200 " ]] || fail "tile/data/100 was not asked for again after a 503: $asked"

# certlist lists the whole log: every entry, status 0.
mkdir listing
cp served/main/expected.der listing/cert.der
status=0
(cd listing && run "$certlist" >listing.txt 2>listing.err) || status=$?
checks=$((checks + 1))
if ((status != 0)); then
  fail "certlist on the log: status $status: $(first_line listing/listing.err)"
elif [[ $(wc -l <listing/listing.txt) != 70000 ]]; then
  fail "certlist listed $(wc -l <listing/listing.txt) of 70000 entries"
fi

# Ranges: across the edge of level-1 tile 0 (entry 65536), inside the last partial data tile,
# the last entry.
for range in "${ranges[@]}"; do
  expect_gathers "entries $range" "served/main/expected-$range.der" \
    --ct-log "$url/main/log" --ct-key "$main_key" --entries "$range"
done

expect_gathers "mirror folder" served/main/expected.der \
  --ct-log served/main/log --ct-key "$main_key"

expect_gathers "grown log, partial tiles no longer served" served/grown/expected.der \
  --ct-log "http://127.0.0.1:${ports[grown]}/" --ct-key "$(cat served/grown/key.b64)"
checks=$((checks + 1))
if ! grep -q '^404 /tile/data/257.p/108$' grown.requests ||
  ! grep -q '^200 /tile/data/257$' grown.requests; then
  fail "grown log: tile/data/257.p/108 not refused, or tile/data/257 not fetched instead"
fi

expect_gathers "checkpoint saved before the log grew" served/grown/expected-0-65799.der \
  --ct-log "http://127.0.0.1:${ports[grown]}/" --ct-key "$(cat served/grown/key.b64)" \
  --ct-checkpoint served/grown/checkpoint-65800

expect_gathers "get-entries response" served/main/expected-1000-1299.der served/main/get-entries.json

# --- Refusals ----------------------------------------------------------------------------------

# What is refused: case | --ct-log | --ct-key's file | more options | a text the message holds.
refusals=(
  "data tile with an octet changed|$url/bad-data/log/|main||tile/data/100"
  "level-1 tile with an octet changed|$url/bad-level/log/|main||tile/1/000"
  "data tile cut short|$url/short-data/log/|main||tile/data/050"
  "data tile missing|$url/missing-data/log/|main||tile/data/050"
  "pre_certificate that does not bind|$url/unbound/log/|unbound||entry 300"
  "two certificates in one entry|$url/doubled/log/|doubled||entry 400: the certificate is not exactly one DER SEQUENCE"
  "another log's key|$url/main/log/|other||checkpoint"
  "saved checkpoint under another log's key|$url/main/log/|main|--ct-checkpoint served/grown/checkpoint-65800|checkpoint"
  "range beyond the tree|$url/main/log/|main|--entries 69990-70000|70000"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r name log key more text <<<"$row"
  read -ra more <<<"$more"
  expect_refused "$name" "$text" --ct-log "$log" --ct-key "$(cat "served/$key/key.b64")" \
    "${more[@]}"
done

# --- Outages and hostile answers ----------------------------------------------------------------

step "outages and hostile answers"
# An outage of 15 s: nothing listening for 7.5 s, then 503 for 7.5 s. Waited out with the
# default patience; with 5 s of patience, status 3. The two run side by side, each against a
# server of its own, while the hostile answers below are tried.
start_server outage-long --root served/main/log --outage 7.5 7.5
start_server outage-short --root served/main/log --outage 7.5 7.5
outcome long run "$gather" -o long.der --verbose \
  --ct-log "http://127.0.0.1:${ports[outage-long]}/" --ct-key "$main_key" --entries 0-999 &
long_run=$!
outcome short run "$gather" -o short.der --ct-patience 5s \
  --ct-log "http://127.0.0.1:${ports[outage-short]}/" --ct-key "$main_key" --entries 0-999 &
short_run=$!

# expect_status NAME STATUS TEXT ARGUMENTS...: certlist-gather -o out.der ARGUMENTS ends with
# STATUS, a message that holds TEXT and none that shows the password "secret", and out.der as
# it was.
expect_status() {
  local name=$1 status=$2 text=$3
  shift 3
  cp sentinel.der out.der
  checks=$((checks + 1))
  outcome gather run "$gather" -o out.der "$@"
  if [[ $(cat gather.status) != "$status" ]]; then
    fail "$name: status $(cat gather.status), not $status: $(cat gather.err)"
  elif ! grep -qF -- "$text" gather.err; then
    fail "$name: the message does not hold $text: $(cat gather.err)"
  elif grep -q secret gather.err; then
    fail "$name: a message shows the password: $(cat gather.err)"
  fi
  cmp -s out.der sentinel.der || fail "$name: FILE changed"
}

private=http://user:secret@127.0.0.1:${ports[plain]}
closed=http://user:secret@127.0.0.1:$(cat plain.closed)
# case | --ct-log | status | a text the message holds | more options
hostile=(
  "body cut short|$url/cut/log/|3|$url/cut/log/tile/data/000: transfer failed: |--ct-patience 1s"
  "gzip stream cut short|$url/gzip-cut/log/|3|$url/gzip-cut/log/tile/data/000: transfer failed: compressed content cut short (after |--ct-patience 1s"
  "HTML page with status 200|$url/html/log/|1|$url/html/log/tile/data/000: an HTML page, not a data tile|"
  "mirror of gzip-compressed tiles|served/gzipped/log|1|served/gzipped/log/tile/data/000: gzip-compressed, not a data tile|"
  "query string|$url/main/log/?x=1|1|$url/main/log/?x=1: a log's prefix has no query or fragment|"
  "password, a tile refused|$private/private-bad/log/|1|//127.0.0.1:${ports[plain]}/private-bad/log: tile/data/100|"
  "password, nothing listening|$closed/log/|3|http://127.0.0.1:$(cat plain.closed)/log/checkpoint: could not connect: |--ct-patience 1s"
  "password, no credentials|$url/private/log/|1|$url/private/log/checkpoint: HTTP 401|"
)
for row in "${hostile[@]}"; do
  IFS='|' read -r name log status text more <<<"$row"
  read -ra more <<<"$more"
  expect_status "$name" "$status" "$text" --ct-log "$log" --ct-key "$main_key" "${more[@]}"
done
checks=$((checks + 1))
grep -q '^200 /private/log/checkpoint$' plain.requests &&
  fail "password, no credentials: the server took a request without them"

# A password sent, and no --verbose line that shows it; a scheme in capitals.
expect_gathers "password" served/main/expected-0-999.der --verbose \
  --ct-log "$private/private/log/" --ct-key "$main_key" --entries 0-999
checks=$((checks + 1))
grep -q secret gather.err && fail "password: a --verbose line shows it: $(cat gather.err)"
grep -q '^200 /private/log/tile/data/000$' plain.requests ||
  fail "password: the server did not take the credentials"
expect_gathers "HTTP:// in capitals" served/main/expected-0-999.der \
  --ct-log "HTTP://127.0.0.1:${ports[plain]}/main/log/" --ct-key "$main_key" --entries 0-999

# Data tiles of 64 MiB, the cap of one answer, twelve asked for at once: the octets held stay
# bounded. Peak resident memory as the system counts it (GNU time's %M, in KiB); the process
# of Wine is not the program's, so Linux only, and the sanitizers' shadow memory and quarantine
# have no such bound (CERTLIST_SANITIZED set): there only the refusal is checked.
if ((${#runner[@]} == 0)) && [[ -x /usr/bin/time ]]; then
  start_server huge --root served/main/log --large-under /tile/data/ 67108864
  checks=$((checks + 1))
  status=0
  /usr/bin/time -f %M -o huge.kib "$gather" -o out.der --ct-log \
    "http://127.0.0.1:${ports[huge]}/" --ct-key "$main_key" 2>huge.err || status=$?
  if ((status != 1)) || ! grep -qF 'tile/data/000: entry 0: ' huge.err; then
    fail "64 MiB data tiles: status $status: $(cat huge.err)"
  elif [[ -z ${CERTLIST_SANITIZED:-} ]] && (($(tail -n 1 huge.kib) >= 256 * 1024)); then
    fail "64 MiB data tiles: $(tail -n 1 huge.kib) KiB resident, not under 256 MiB"
  else
    echo "64 MiB data tiles: $(tail -n 1 huge.kib) KiB resident at most"
  fi
fi

# The outage's two gathers, begun above, have ended.
wait "$long_run" "$short_run" || true
checks=$((checks + 1))
if [[ $(cat long.status) != 0 ]]; then
  fail "outage of 15 s, default patience: status $(cat long.status): $(cat long.err)"
elif ! cmp -s long.der served/main/expected-0-999.der; then
  fail "outage of 15 s, default patience: gathered octets differ"
elif ! grep -q 'checkpoint: .*; attempt [0-9]* in ' long.err; then
  fail "outage of 15 s, default patience: no retry reported: $(cat long.err)"
fi
checks=$((checks + 1))
if [[ $(cat short.status) != 3 ]]; then
  fail "outage, --ct-patience 5s: status $(cat short.status), not 3: $(cat short.err)"
elif ! grep -qF "/checkpoint: could not connect: " short.err ||
  ! grep -qF "over the patience of 5s)" short.err; then
  fail "outage, --ct-patience 5s: $(cat short.err)"
fi
[[ -e short.der ]] && fail "outage, --ct-patience 5s: FILE written"

# --- HTTPS -------------------------------------------------------------------------------------

# A test CA and a certificate for 127.0.0.1 that it issued: the server is refused until the CA is
# trusted, on Linux through SSL_CERT_FILE, under Wine in Wine's Root store (the registry), where
# WinHTTP looks. Wine matches the host only with DNS names, hence DNS:127.0.0.1 beside the IP.
if ! command -v openssl >/dev/null; then
  echo "HTTPS not checked: no openssl command to make the test CA"
else
  step "HTTPS"
  unset SSL_CERT_FILE
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
    -subj "/CN=certlist test CA" -keyout ca.key -out ca.pem 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
    -keyout server.key -out server.csr 2>/dev/null
  printf 'subjectAltName = IP:127.0.0.1, DNS:127.0.0.1\nextendedKeyUsage = serverAuth\n' \
    >server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile server.ext -out server.pem 2>/dev/null
  start_server tls --root served/main/log --gzip-under /tile/data/ --tls server.pem server.key
  tls_url=https://127.0.0.1:${ports[tls]}/

  expect_refused "HTTPS, the test CA not trusted" /checkpoint \
    --ct-log "$tls_url" --ct-key "$main_key" --entries 0-999
  if ((${#runner[@]} > 0)); then
    # A certificate in a system store: a key named by its SHA-1 thumbprint, whose Blob value
    # holds the certificate as property 32 (CERT_CERT_PROP_ID): identifier, 1, length (each
    # four octets, little-endian), then its DER.
    thumbprint=$(openssl x509 -in ca.pem -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
    blob=$(openssl x509 -in ca.pem -outform DER | python3 -c '
import struct, sys
der = sys.stdin.buffer.read()
print((struct.pack("<III", 32, 1, len(der)) + der).hex())')
    root_key="HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumbprint"
    run reg add "$root_key" /v Blob /t REG_BINARY /d "$blob" /f >/dev/null 2>&1 ||
      give_up "the test CA could not be added to Wine's Root store"
    at_exit "run reg delete $(printf %q "$root_key") /f >/dev/null 2>&1"
    trusted_by="the test CA in Wine's Root store"
  else
    export SSL_CERT_FILE=$scratch/ca.pem
    trusted_by="the test CA in SSL_CERT_FILE"
  fi
  expect_gathers "HTTPS, $trusted_by" served/main/expected-0-999.der \
    --ct-log "$tls_url" --ct-key "$main_key" --entries 0-999
  expect_gathers "HTTPS:// in capitals" served/main/expected-0-999.der \
    --ct-log "HTTPS://127.0.0.1:${ports[tls]}/" --ct-key "$main_key" --entries 0-999
fi

finish "gather from CT logs"
