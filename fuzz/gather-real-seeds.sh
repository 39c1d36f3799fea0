#!/usr/bin/env bash
# Writes real-world certificates found on this machine as DER seeds into DIR, one certificate a
# file, plus each multi-certificate PEM file as one back-to-back bundle. Sources, each used only
# when present (nothing is downloaded):
#   the system CA bundle              /etc/ssl/certs/ca-certificates.crt   (ca-certificates)
#   x509 test vectors of a crypto lib /usr/lib/python3/dist-packages/cryptography_vectors/x509
#                                     (apt-get install -y python3-cryptography-vectors)
# Usage: fuzz/gather-real-seeds.sh DIR      prints how many seeds it wrote
set -euo pipefail
out=${1:?usage: gather-real-seeds.sh DIR}
mkdir -p "$out"
bundle=${CA_BUNDLE:-/etc/ssl/certs/ca-certificates.crt}
vectors=${X509_VECTORS:-/usr/lib/python3/dist-packages/cryptography_vectors/x509}
split=$(mktemp -d)
trap 'rm -rf "$split"' EXIT

# A PEM block to DER. openssl keeps the certificate's own encoding; blocks it refuses (bad times,
# bad DER: the interesting ones) are taken as their base64 body instead.
pem_to_der() {
  openssl x509 -in "$1" -outform DER -out "$2" 2>/dev/null ||
    sed '/-----/d' "$1" | openssl base64 -d -A -out "$2" 2>/dev/null ||
    rm -f "$2"
}

# Every CERTIFICATE block of a PEM file into DIR/PREFIX-N.der; the whole file also as one
# bundle when it holds more than one.
split_pem() {
  local file=$1 prefix=$2
  rm -f "$split"/block-*
  awk -v dir="$split" '
    /-----BEGIN CERTIFICATE-----/ { n++; name = sprintf("%s/block-%04d.pem", dir, n); keep = 1 }
    keep { print > name }
    /-----END CERTIFICATE-----/ { keep = 0; close(name) }' "$file"
  local blocks=("$split"/block-*.pem)
  [ -e "${blocks[0]}" ] || return 0
  local n=0
  for block in "${blocks[@]}"; do
    n=$((n + 1))
    pem_to_der "$block" "$out/$prefix-$n.der"
  done
  if [ "$n" -gt 1 ] && [ "$n" -le 16 ]; then
    for ((i = 1; i <= n; i++)); do cat "$out/$prefix-$i.der" 2>/dev/null || true; done \
      >"$out/$prefix-bundle.der"
  fi
}

if [ -r "$bundle" ]; then
  split_pem "$bundle" ca-bundle
fi

if [ -d "$vectors" ]; then
  while IFS= read -r -d '' file; do
    name=$(echo "${file#"$vectors"/}" | tr '/' '_')
    case "$file" in
      *.der | *.crt | *.cer) cp "$file" "$out/vectors-$name" ;;
      *) grep -q -- '-----BEGIN CERTIFICATE-----' "$file" && split_pem "$file" "vectors-${name%.*}" ;;
    esac
  done < <(find "$vectors" -type f \( -name '*.pem' -o -name '*.der' -o -name '*.crt' -o -name '*.cer' \) -print0 | sort -z)
fi

find "$out" -maxdepth 1 -type f -name '*.der' -size 0 -delete
echo "real-world seeds: $(find "$out" -maxdepth 1 -type f | wc -l) in $out"
