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

# start_server NAME ARGUMENTS...: the tests' HTTP server on a port of its choosing, written to
# ${ports[NAME]}, its requests logged in NAME.requests. Its standard input is a FIFO that only
# this shell holds open for writing; closing it ends the server (stop_servers, when the test
# ends).
declare -A ports
server_pids=()
server_inputs=()
start_server() {
  local name=$1 input
  shift
  mkfifo "$name.stdin"
  exec {input}<>"$name.stdin"
  server_inputs+=("$input")
  (
    for input in "${server_inputs[@]}"; do exec {input}>&-; done
    exec python3 "$server_script" --port-file "$name.port" --request-log "$name.requests" \
      --max-seconds 900 "$@" <"$name.stdin" >/dev/null 2>"$name.err"
  ) &
  server_pids+=($!)
  wait_for_flag "$name.port" 1 || give_up "server $name did not start: $(cat "$name.err")"
  ports[$name]=$(cat "$name.port")
}
stop_servers() {
  local input pid
  for input in "${server_inputs[@]}"; do exec {input}>&-; done
  for pid in "${server_pids[@]}"; do
    wait_for_end "$pid" || kill "$pid"
  done
}
at_exit stop_servers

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

step "starting the servers"
start_server plain --root served --gzip-under /main/log/tile/data/ \
  --fail-once /main/log/tile/data/100
# The grown log at the root: its partial tiles 257.p/108 answer 404, their full tiles exist.
start_server grown --root served/grown/log --gzip-under /tile/data/ --not-found-containing 257.p/
url=http://127.0.0.1:${ports[plain]}
main_key=$(cat served/main/key.b64)

# --- Gathers that succeed ----------------------------------------------------------------------

# expect_gathers NAME EXPECTED ARGUMENTS...: certlist-gather -o out.der ARGUMENTS succeeds and
# writes EXPECTED, octet for octet.
expect_gathers() {
  local name=$1 expected=$2
  shift 2
  checks=$((checks + 1))
  rm -f out.der
  outcome gather run "$gather" -o out.der "$@"
  if [[ $(cat gather.status) != 0 ]]; then
    fail "$name: status $(cat gather.status): $(cat gather.err)"
  elif ! cmp -s out.der "$expected"; then
    fail "$name: gathered octets differ from $expected"
  fi
}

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

# expect_refused NAME TEXT ARGUMENTS...: certlist-gather -o out.der ARGUMENTS fails with status 1,
# a message that holds TEXT, and out.der (sentinel octets) as it was.
printf 'sentinel octets \001\377' >sentinel.der
expect_refused() {
  local name=$1 text=$2
  shift 2
  cp sentinel.der out.der
  checks=$((checks + 1))
  outcome gather run "$gather" -o out.der "$@"
  if [[ $(cat gather.status) != 1 ]]; then
    fail "$name: status $(cat gather.status), not 1: $(cat gather.err)"
  elif ! grep -qF -- "$text" gather.err; then
    fail "$name: the message does not name $text: $(cat gather.err)"
  fi
  cmp -s out.der sentinel.der || fail "$name: FILE changed"
}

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
fi

finish "gather from CT logs"
