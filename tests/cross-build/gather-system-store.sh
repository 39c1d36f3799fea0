#!/usr/bin/env bash
# certlist-gather.exe --system under Wine: Wine fills its Root store from the host's trust store,
# so the store must hold every certificate of the host's bundle (compared as a set: Wine adds
# certificates of its own), octet for octet, and certlist.exe must list what was gathered.
#   gather-system-store.sh BUILD_WINDOWS_DIR
# Runs in the Wine session of the Windows tests; skipped (77) without the host bundle.
set -euo pipefail
# shellcheck source=tests/support/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

build=$(cd "$1" && pwd)
bundle=/etc/ssl/certs/ca-certificates.crt
[[ -f $bundle ]] || skip "no $bundle"
make_scratch "${TMPDIR:-/tmp}"
cd "$scratch"

wine "$build/certlist-gather.exe" --verbose --system 2>err.txt ||
  give_up "certlist-gather.exe --system: $(cat err.txt)"
checks=$((checks + 1))
grep -q "^certlist-gather: store Root: [0-9]* certificates" err.txt ||
  fail "--verbose said: $(cat err.txt)"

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
checks=$((checks + 1))
((missing == 0)) ||
  fail "$missing of $(wc -l <host.txt) host certificates are not in the gathered Root store"

wine "$build/certlist.exe" >listing.txt 2>listing-err.txt ||
  give_up "certlist.exe on the gathered store: $(head -n 1 listing-err.txt)"
checks=$((checks + 1))
[[ $(wc -l <listing.txt) == $(wc -l <store.txt) ]] ||
  fail "certlist.exe listed $(wc -l <listing.txt) of $(wc -l <store.txt) certificates"
((failures > 0)) || echo "Root store under Wine: $(wc -l <store.txt) certificates, all" \
  "$(wc -l <host.txt) of the host's among them, listed by certlist.exe"
finish "gather system store"
