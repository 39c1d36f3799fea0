#!/usr/bin/env bash
# The example bundle: a few certificates made here with the openssl command line, back to back
# in cert.der, and the listing the tool gives for them in expected-output.txt.
#
#   examples/make-examples.sh [TOOL]   make new certificates (fresh keys each time), list them
#                                      with TOOL (default: build/certlist) and check the listing
#   examples/make-examples.sh --check  check the committed listing: every digest must equal
#                                      SHA-256 of its certificate's TBSCertificate element as
#                                      openssl's own parser cuts it out of cert.der
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bundle=$here/cert.der
listing=$here/expected-output.txt

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Offsets of each certificate's TBSCertificate element in a bundle: the first element one level
# down from each top-level element.
tbs_offsets() {
  openssl asn1parse -inform DER -in "$1" |
    awk '/d=0/ { next_tbs = 1; next } next_tbs && /d=1/ { sub(/:.*/, ""); print $1 + 0; next_tbs = 0 }'
}

check() {
  local offsets digests count=0 offset expected actual
  mapfile -t offsets < <(tbs_offsets "$bundle")
  # The digest is the last 64 characters of a listing line; no example subject has a line feed.
  mapfile -t digests < <(sed -n 's/^\[.*\]: \([0-9a-f]\{64\}\)$/\1/p' "$listing")
  if [[ ${#offsets[@]} -eq 0 || ${#offsets[@]} -ne $(wc -l <"$listing") ||
        ${#digests[@]} -ne $(wc -l <"$listing") ]]; then
    echo "check: ${#offsets[@]} certificates in $bundle, but $(wc -l <"$listing") lines" \
         "(${#digests[@]} of them digest lines) in $listing" >&2
    return 1
  fi
  for offset in "${offsets[@]}"; do
    openssl asn1parse -inform DER -in "$bundle" -strparse "$offset" -noout -out "$work/tbs.der"
    actual=$(sha256sum "$work/tbs.der" | cut -d' ' -f1)
    expected=${digests[$count]}
    if [[ $actual != "$expected" ]]; then
      echo "check: certificate $((count + 1)): listing says $expected, openssl gives $actual" >&2
      return 1
    fi
    count=$((count + 1))
  done
  echo "check: $count digests in $listing match their TBSCertificate elements"
}

# A configuration of our own, so the system's defaults add no extensions.
write_config() {
  cat >"$work/req.cnf" <<'EOF'
[req]
distinguished_name = dn
string_mask = utf8only
utf8 = yes
[dn]
EOF
}

req() {
  openssl req -config "$work/req.cnf" -x509 -nodes -utf8 "$@" 2>/dev/null
}

generate() {
  local tool=${1:-$here/../build/certlist}
  [[ -x $tool ]] || { echo "no built tool at $tool; build it first or name it" >&2; exit 1; }
  tool=$(realpath "$tool")
  write_config

  # 1. A root CA: RSA, country, organization and common name.
  req -newkey rsa:2048 -keyout "$work/ca.key" -sha256 -days 3650 -set_serial 1 \
    -subj "/C=DE/O=Certlist Example/CN=Certlist Example Root CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out "$work/ca.pem"
  openssl x509 -in "$work/ca.pem" -outform DER -out "$work/1.der"

  # 2. A server certificate issued by that CA, with an organizational unit and a SAN.
  req -CA "$work/ca.pem" -CAkey "$work/ca.key" -newkey rsa:2048 -keyout "$work/server.key" \
    -sha256 -days 825 -set_serial 2 \
    -subj "/C=DE/O=Certlist Example/OU=Web Services/CN=www.example.test" \
    -addext "subjectAltName=DNS:www.example.test,DNS:example.test" \
    -addext "extendedKeyUsage=serverAuth" -outform DER -out "$work/2.der"

  # 3. EC P-256, self-signed: locality and state, a comma to escape, a two-member RDN.
  req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -keyout "$work/ec.key" -sha256 -days 825 \
    -set_serial 3 -multivalue-rdn \
    -subj "/C=DE/ST=Bavaria/L=Springfield/O=Example Devices, Ltd./OU=Sensors+OU=Field Units/CN=sensor-17" \
    -outform DER -out "$work/3.der"

  # 4. Ed25519, self-signed: UTF-8 values and a title, which has no label and is shown as hex.
  req -newkey ed25519 -keyout "$work/ed.key" -days 825 -set_serial 4 \
    -subj "/O=Prüfstelle Nord e.V./title=Auditorin/CN=Zoë Müller" \
    -outform DER -out "$work/4.der"

  cat "$work"/{1,2,3,4}.der >"$bundle"
  (cd "$here" && "$tool") >"$listing"
  cat "$listing"
  check
  echo "README.md shows this listing under \"What it does\": bring it up to date there."
}

case ${1:-} in
  --check) check ;;
  -*) echo "usage: $0 [TOOL] | --check" >&2; exit 2 ;;
  *) generate "$@" ;;
esac
