#!/usr/bin/env bash
# certlist-gather against the openssl command line and GNU base64 as independent references:
#   gather_openssl_test.sh BUILD_DIR MAKE_WORKLOAD SOURCE_DIR [--sanitized]
# Every bundle of the fuzzing corpus that frames, and a generated bundle, is written as PEM in
# many ways (random line widths, CR LF or CR, text between blocks, a byte order mark) and must
# gather back to exactly its octets; so must the PKCS#7 files `openssl crl2pkcs7` makes of the
# generated certificates (DER and PEM) and the TRUSTED CERTIFICATE blocks of
# `openssl x509 -trustout`, and a bundle indented as in YAML. Keys and a PKCS#12 file openssl
# writes in DER are refused with their names. --system must equal the base64 of Debian's bundle
# decoded, a failure to write (a full disk) must be reported, and a large PEM bundle gathers in
# bounded memory.
set -euo pipefail

# shellcheck source=tests/support/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
command -v openssl >/dev/null || skip "no openssl command"
build=$(cd "$1" && pwd)
make_workload=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
source_dir=$(cd "$3" && pwd)
sanitized=${4:-}
gather=$build/certlist-gather
split=$build/certlist-split
certlist=$build/certlist

make_scratch "${TMPDIR:-/tmp}"

RANDOM=18  # the same layouts on every run

# split_into_certificates DER_BUNDLE: one shard per certificate in $scratch/shards; prints
# their number.
split_into_certificates() {
  rm -rf "$scratch/shards"
  "$split" --shard-size 1 "$1" "$scratch/shards" >/dev/null
  sed -n 's/^count //p' "$scratch/shards/shards"
}

# pem_of: the certificates split last as PEM, each block laid out at random.
pem_of() {
  local shards=$scratch/shards
  printf '\xEF\xBB\xBF# a bundle\n'
  local shard
  for shard in "$shards"/[0-9]*/cert.der; do
    printf 'Subject: text between blocks\n\n'
    { echo "-----BEGIN CERTIFICATE-----"
      base64 -w $((RANDOM % 90 + 1)) "$shard"
      echo "-----END CERTIFICATE-----"; }
  done
}

# with_line_ends KIND: LF, CRLF or CR line ends.
with_line_ends() {
  case $1 in
    lf) cat ;;
    crlf) sed 's/$/\r/' ;;
    cr) tr '\n' '\r' ;;
  esac
}

# expect_gathers NAME INPUT EXPECTED: the gather of INPUT is EXPECTED, octet for octet.
expect_gathers() {
  local name=$1 input=$2 expected=$3
  checks=$((checks + 1))
  if ! "$gather" -o "$scratch/out.der" "$input" 2>"$scratch/err"; then
    fail "$name: $(cat "$scratch/err")"
  elif ! cmp -s "$scratch/out.der" "$expected"; then
    fail "$name: gathered octets differ"
  fi
}

# The corpus: one file in eight that frames as DER certificates (each run of a few programs
# costs its time), and every regression, written as PEM three ways.
corpus=0
layout=0
sample=0
for bundle in "$source_dir"/fuzz/corpus/*/* "$source_dir"/fuzz/corpus/regressions/*/*; do
  [[ -f $bundle && -s $bundle ]] || continue
  [[ $bundle == */regressions/* ]] || (((sample++ % 8) == 0)) || continue
  "$gather" -o "$scratch/framed.der" "$bundle" 2>/dev/null || continue
  cmp -s "$scratch/framed.der" "$bundle" || continue
  # A base64 run per certificate: bundles of many tiny elements are left to the tables.
  (($(split_into_certificates "$bundle") <= 16)) || continue
  kinds=(lf crlf cr)
  kind=${kinds[layout++ % 3]}
  pem_of | with_line_ends "$kind" >"$scratch/bundle.pem"
  expect_gathers "corpus $(basename "$bundle") as PEM, $kind" "$scratch/bundle.pem" "$bundle"
  corpus=$((corpus + 1))
done
checks=$((checks + 1))
((corpus > 20)) || fail "only $corpus corpus bundles frame"
echo "corpus: $corpus bundles gathered back from PEM"

# Generated certificates: PEM, then PKCS#7 and trust settings made by openssl.
"$make_workload" 200 7 "$scratch/generated.der" >/dev/null
split_into_certificates "$scratch/generated.der" >/dev/null
pem_of >"$scratch/generated.pem"
expect_gathers "generated as PEM" "$scratch/generated.pem" "$scratch/generated.der"
openssl crl2pkcs7 -nocrl -certfile "$scratch/generated.pem" -outform DER -out "$scratch/g.p7b"
openssl crl2pkcs7 -nocrl -certfile "$scratch/generated.pem" -out "$scratch/g.p7.pem"
# openssl stores the certificates in its own order: the reference is that order, as openssl
# itself prints them.
openssl pkcs7 -inform DER -in "$scratch/g.p7b" -print_certs |
  sed -n '/-----BEGIN/,/-----END/p' | grep -v -- '-----' | base64 -d >"$scratch/g.p7.der"
checks=$((checks + 1))
[[ $(grep -c BEGIN < <(openssl pkcs7 -inform DER -in "$scratch/g.p7b" -print_certs)) == 200 ]] ||
  fail "openssl's PKCS#7 does not hold the 200 certificates"
expect_gathers "PKCS#7 DER from crl2pkcs7" "$scratch/g.p7b" "$scratch/g.p7.der"
expect_gathers "PKCS#7 PEM from crl2pkcs7" "$scratch/g.p7.pem" "$scratch/g.p7.der"
sed 's/PKCS7/CERTIFICATE/' "$scratch/g.p7.pem" >"$scratch/g.p7-as-certificate.pem"
expect_gathers "PKCS#7 under CERTIFICATE" "$scratch/g.p7-as-certificate.pem" "$scratch/g.p7.der"

: >"$scratch/trusted.pem"
: >"$scratch/trusted.der"
for shard in "$scratch"/shards/00000000000[0-4]/cert.der; do
  openssl x509 -inform DER -in "$shard" -trustout -addtrust serverAuth -addreject emailProtection \
    -setalias "alias" >>"$scratch/trusted.pem"
  cat "$shard" >>"$scratch/trusted.der"
done
checks=$((checks + 1))
grep -q "BEGIN TRUSTED CERTIFICATE" "$scratch/trusted.pem" || fail "openssl wrote no trust blocks"
expect_gathers "TRUSTED CERTIFICATE from x509 -trustout" "$scratch/trusted.pem" \
  "$scratch/trusted.der"

# RFC 7468's lax form: the bundle indented as a YAML value holds it.
{ echo "tls:"; echo "  bundle: |"; sed 's/^/    /' "$scratch/generated.pem"; } >"$scratch/indented.yaml"
expect_gathers "PEM indented as in YAML" "$scratch/indented.yaml" "$scratch/generated.der"

# Keys and a PKCS#12 file as openssl writes them in DER: refused at offset 0, named; the
# certificates of the PKCS#12 file come out with the command its message gives.
# expect_not_gathered NAME INPUT MESSAGE: the gather of INPUT fails with MESSAGE, FILE untouched.
expect_not_gathered() {
  local name=$1 input=$2 message=$3
  checks=$((checks + 1))
  echo "as it was" >"$scratch/untouched.der"
  if "$gather" -o "$scratch/untouched.der" "$input" 2>"$scratch/err"; then
    fail "$name: gathered"
  elif [[ $(cat "$scratch/err") != "certlist-gather: $input:0: $message" ]]; then
    fail "$name: $(cat "$scratch/err")"
  fi
  [[ $(cat "$scratch/untouched.der") == "as it was" ]] || fail "$name: FILE changed"
}
key_tail="not a certificate: a key file holds no certificate; give the certificate's file instead"
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$scratch/ec.pem" 2>/dev/null
openssl pkcs8 -topk8 -nocrypt -in "$scratch/ec.pem" -outform DER -out "$scratch/ec.pk8.der"
openssl ec -in "$scratch/ec.pem" -outform DER -out "$scratch/ec.sec1.der" 2>/dev/null
openssl genpkey -algorithm ED25519 -outform DER -out "$scratch/ed25519.der"
openssl genrsa -traditional -out "$scratch/rsa.pem" 2048 2>/dev/null
openssl rsa -in "$scratch/rsa.pem" -traditional -outform DER -out "$scratch/rsa.der" 2>/dev/null
pkcs8="PKCS#8 private key (INTEGER 0, then an AlgorithmIdentifier), $key_tail"
expect_not_gathered "P-256 key, PKCS#8" "$scratch/ec.pk8.der" "$pkcs8"
expect_not_gathered "Ed25519 key, PKCS#8 of 48 octets" "$scratch/ed25519.der" "$pkcs8"
expect_not_gathered "P-256 key, SEC1" "$scratch/ec.sec1.der" \
  "SEC1 private key (INTEGER 1, then an OCTET STRING), $key_tail"
expect_not_gathered "RSA key, PKCS#1" "$scratch/rsa.der" \
  "PKCS#1 private key (INTEGER 0, then an INTEGER), $key_tail"
first=$scratch/shards/000000000000/cert.der
openssl x509 -inform DER -in "$first" -out "$scratch/first.pem"
openssl pkcs12 -export -nokeys -in "$scratch/first.pem" -out "$scratch/bundle.p12" \
  -passout pass:secret
pkcs12="PKCS#12 file (INTEGER 3, then a ContentInfo), not a certificate: export its certificates"
expect_not_gathered "PKCS#12" "$scratch/bundle.p12" \
  "$pkcs12 with openssl pkcs12 -in FILE -nokeys -out certs.pem"
openssl pkcs12 -in "$scratch/bundle.p12" -nokeys -out "$scratch/certs.pem" -passin pass:secret
expect_gathers "the PKCS#12 file's certificate, exported" "$scratch/certs.pem" "$first"

# The gathered generated bundle lists as the DER bundle does.
(cd "$scratch" && cp generated.der cert.der && "$certlist" >listing.der.txt)
(cd "$scratch" && "$gather" generated.pem && "$certlist" >listing.pem.txt)
checks=$((checks + 1))
cmp -s "$scratch/listing.der.txt" "$scratch/listing.pem.txt" || fail "listings differ"

# --system on Debian: the bundle's base64, decoded.
debian=/etc/ssl/certs/ca-certificates.crt
if [[ -f $debian ]]; then
  grep -v -- '-----' "$debian" | base64 -d >"$scratch/system.expected"
  checks=$((checks + 2))
  if ! env -u SSL_CERT_FILE "$gather" --system -o "$scratch/system.der" 2>"$scratch/err"; then
    fail "--system: $(cat "$scratch/err")"
  else
    cmp -s "$scratch/system.der" "$scratch/system.expected" || fail "--system differs"
  fi
  SSL_CERT_FILE=$scratch/generated.pem "$gather" --system -o "$scratch/named.der"
  cmp -s "$scratch/named.der" "$scratch/generated.der" || fail "SSL_CERT_FILE was not read"
else
  echo "no $debian: --system not compared"
fi
checks=$((checks + 1))
"$gather" --store CA 2>"$scratch/err" && fail "--store succeeded on Linux"
grep -qx "certlist-gather: store CA: system certificate stores are Windows' own; here --system reads the system's PEM bundle" \
  "$scratch/err" || fail "--store on Linux: $(cat "$scratch/err")"

# A full disk: standard output on /dev/full, and /dev/full named as FILE, written into and
# still the device afterwards.
if [[ -c /dev/full && -w /dev/full ]]; then
  checks=$((checks + 2))
  status=0
  "$gather" -o - "$scratch/generated.pem" >/dev/full 2>"$scratch/err" || status=$?
  { ((status == 1)) && grep -qx "certlist-gather: write standard output: No space left on device" \
    "$scratch/err"; } || fail "full disk: status $status, $(cat "$scratch/err")"
  status=0
  "$gather" -o /dev/full "$scratch/generated.pem" 2>"$scratch/err" || status=$?
  { ((status == 1)) && grep -qx "certlist-gather: write /dev/full: No space left on device" \
    "$scratch/err"; } || fail "-o /dev/full: status $status, $(cat "$scratch/err")"
  [[ -c /dev/full ]] || fail "-o /dev/full: no longer a character device"
fi

# Bounded memory: 64 copies of the generated PEM (some 40 MB) in a few MiB beyond the window.
for _ in $(seq 64); do cat "$scratch/generated.pem"; done >"$scratch/large.pem"
/usr/bin/time -f '%M' -o "$scratch/rss" "$gather" -o "$scratch/large.der" "$scratch/large.pem"
rss=$(tail -n 1 "$scratch/rss")
checks=$((checks + 1))
# The sanitizers' shadow memory and quarantine have no such bound.
[[ $sanitized == --sanitized ]] || ((rss < 16 * 1024)) || fail "peak RSS $rss KiB for $(stat -c %s "$scratch/large.pem") octets"
echo "large PEM: $(stat -c %s "$scratch/large.pem") octets gathered in $rss KiB peak RSS"

finish "gather against openssl"
