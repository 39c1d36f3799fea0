#!/usr/bin/env bash
# certlist-gather.exe --system under Wine: Wine fills its Root store from the host's trust store,
# so the store must hold every certificate of the host's bundle (compared as a set: Wine adds
# certificates of its own), octet for octet, and certlist.exe must list what was gathered.
#   gather-system-store.sh BUILD_WINDOWS_DIR
# Runs in the Wine session of the Windows tests; skipped (77) without the host bundle.
set -euo pipefail

build=$(cd "$1" && pwd)
bundle=/etc/ssl/certs/ca-certificates.crt
if [[ ! -f $bundle ]]; then
  echo "SKIPPED: no $bundle" >&2
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

wine "$build/certlist-gather.exe" --verbose --system 2>err.txt || {
  echo "FAIL: certlist-gather.exe --system: $(cat err.txt)" >&2
  exit 1
}
grep -q "^certlist-gather: store Root: [0-9]* certificates" err.txt || {
  echo "FAIL: --verbose said: $(cat err.txt)" >&2
  exit 1
}

# Each certificate as one line of base64: the store's cut at its outer elements, the host's
# blocks joined.
wine "$build/certlist-split.exe" --shard-size 1 cert.der shards
for shard in shards/[0-9]*/cert.der; do
  base64 -w 0 "$shard"
  echo
done | sort >store.txt
awk '/-----BEGIN CERTIFICATE-----/ { block = ""; next }
     /-----END CERTIFICATE-----/ { print block; next }
     { sub(/\r$/, ""); block = block $0 }' "$bundle" | sort >host.txt
missing=$(comm -13 store.txt host.txt | wc -l)
if ((missing > 0)); then
  echo "FAIL: $missing of $(wc -l <host.txt) host certificates are not in the gathered Root store" >&2
  exit 1
fi

wine "$build/certlist.exe" >listing.txt 2>listing-err.txt || {
  echo "FAIL: certlist.exe on the gathered store: $(head -n 1 listing-err.txt)" >&2
  exit 1
}
if [[ $(wc -l <listing.txt) != $(wc -l <store.txt) ]]; then
  echo "FAIL: certlist.exe listed $(wc -l <listing.txt) of $(wc -l <store.txt) certificates" >&2
  exit 1
fi
echo "Root store under Wine: $(wc -l <store.txt) certificates, all $(wc -l <host.txt) of the" \
  "host's among them, listed by certlist.exe"
