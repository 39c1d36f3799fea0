#!/usr/bin/env bash
# Unpacks each package given into a scratch folder, without installing it, and runs the
# packaged tool there as a user would: on a copy of the example bundle, whose listing must
# equal examples/expected-output.txt to the octet, and in a folder without cert.der, where it
# must fail with the open report and status 2. The packaged splitter cuts the example bundle
# into shards, whose listings one after the other must be that same listing. The .deb's shard
# runner lists the example bundle in shards with the programs beside it, and the package
# depends on GNU parallel; the Windows .zip holds no runner. The packaged gatherer writes the
# example bundle from its PEM form.
#
#   packaging/check-packages.sh build/certlist_*.deb build-windows/certlist-*-win64.zip
#
# A .deb needs dpkg-deb and GNU parallel; a .zip needs unzip and wine (certlist.exe runs under
# it).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
expected=$root/examples/expected-output.txt

if (($# == 0)); then
  echo "usage: $0 PACKAGE.deb|PACKAGE.zip ..." >&2
  exit 64
fi

scratch=$(mktemp -d)
own_wine_prefix=
cleanup() {
  if [[ -n $own_wine_prefix ]]; then
    WINEPREFIX=$own_wine_prefix wineserver -k 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL $package: $*" >&2
  failures=$((failures + 1))
}

# The files a package must hold beside the tool, relative to where it unpacks.
check_files() {
  local base=$1
  shift
  for file in "$@"; do
    [[ -s $base/$file ]] || fail "no $file in the package"
  done
}

# check_licence FILE TEXT: the packaged licence file names certlist's licence.
check_licence() {
  grep -qF -- "$2" "$1" 2>/dev/null || fail "$1 does not say \"$2\""
}

# run_tool DIR TOOL...: runs the tool in DIR; sets out, err and status.
run_tool() {
  local dir=$1
  shift
  status=0
  (cd "$dir" && "$@" >"$scratch/out" 2>"$scratch/err") || status=$?
}

check_tool() {
  local bundle=$scratch/bundle empty=$scratch/empty
  rm -rf "$bundle" "$empty"
  mkdir "$bundle" "$empty"
  cp "$root/examples/cert.der" "$bundle/"

  run_tool "$bundle" "$@"
  if ((status != 0)); then
    fail "status $status on the example bundle: $(head -c 500 "$scratch/err")"
  elif ! cmp -s "$scratch/out" "$expected"; then
    fail "listing of the example bundle differs from examples/expected-output.txt:"
    diff "$expected" "$scratch/out" >&2 || true
  fi

  run_tool "$empty" "$@"
  local first_line
  first_line=$(head -n 1 "$scratch/err" | tr -d '\r')
  if ((status != 2)) || [[ -s $scratch/out || $first_line != "panic: open ./cert.der: "* ]]; then
    fail "without cert.der: status $status, stdout $(wc -c <"$scratch/out") octets," \
      "first line on stderr: $first_line"
  fi
}

# check_splitter "SPLIT..." "TOOL...": the packaged splitter cuts the example bundle into one
# shard per certificate, and the packaged tool lists the shards, in order, as the whole bundle.
# Each argument is split into words at spaces: the scratch paths hold none.
check_splitter() {
  local -a split tool
  read -r -a split <<<"$1"
  read -r -a tool <<<"$2"
  local work=$scratch/split
  rm -rf "$work"
  mkdir "$work"
  cp "$root/examples/cert.der" "$work/bundle.der"
  run_tool "$work" "${split[@]}" --shard-size 1 bundle.der shards
  if ((status != 0)) || [[ -s $scratch/out || -s $scratch/err ]]; then
    fail "splitter: status $status on the example bundle: $(head -c 500 "$scratch/err")"
    return
  fi
  # The bundle's identity (size, time, device, file number) varies; the rest is fixed.
  if [[ $(tr -d '\r' <"$work/shards/shards" | sed '2s/^bundle 2635 [0-9]* [0-9]* [0-9]*$/bundle 2635/') != \
    $'certlist shards 2\nbundle 2635\noctets 2635\ncount 4\n000000000000 855 1\n000000000001 936 1\n000000000002 523 1\n000000000003 321 1' ]]; then
    fail "splitter: manifest $(tr '\n' ' ' <"$work/shards/shards")"
  fi
  : >"$work/listing"
  local shard
  for shard in "$work"/shards/[0-9]*/; do
    run_tool "$shard" "${tool[@]}"
    ((status == 0)) || fail "listing shard $shard: status $status"
    cat "$scratch/out" >>"$work/listing"
  done
  cmp -s "$work/listing" "$expected" || fail "the shards' listings differ from the bundle's"
}

# pem_of_example: the example bundle as a server's fullchain.pem: a key, then each certificate
# in a CERTIFICATE block with CR LF line ends. The certificates' lengths take two octets.
pem_of_example() {
  local bundle=$root/examples/cert.der size at=0 total
  total=$(stat -c %s "$bundle")
  printf -- '-----BEGIN PRIVATE KEY-----\r\nMAA=\r\n-----END PRIVATE KEY-----\r\n'
  while ((at < total)); do
    size=$((4 + $(od -An -tu2 --endian=big -j $((at + 2)) -N 2 "$bundle")))
    printf -- '-----BEGIN CERTIFICATE-----\r\n'
    tail -c +$((at + 1)) "$bundle" | head -c "$size" | base64 -w 64 | sed 's/$/\r/'
    printf -- '-----END CERTIFICATE-----\r\n'
    at=$((at + size))
  done
}

# check_gatherer GATHER...: the packaged gatherer writes the example bundle, octet for octet,
# from its PEM form into cert.der; a bad input fails with status 1 and leaves cert.der as it was.
check_gatherer() {
  local work=$scratch/gather
  rm -rf "$work"
  mkdir "$work"
  pem_of_example >"$work/fullchain.pem"
  run_tool "$work" "$@" fullchain.pem
  if ((status != 0)) || [[ -s $scratch/out || -s $scratch/err ]]; then
    fail "gatherer: status $status on the example bundle: $(head -c 500 "$scratch/err")"
  elif ! cmp -s "$work/cert.der" "$root/examples/cert.der"; then
    fail "gatherer: cert.der differs from the example bundle"
  fi
  printf -- '-----BEGIN CERTIFICATE-----\nMII*\n' >"$work/bad.pem"
  run_tool "$work" "$@" bad.pem
  if ((status != 1)) || ! cmp -s "$work/cert.der" "$root/examples/cert.der" ||
    [[ $(head -n 1 "$scratch/err" | tr -d '\r') != "certlist-gather: bad.pem:1: "* ]]; then
    fail "gatherer: status $status on a bad input: $(head -c 500 "$scratch/err")"
  fi
}

# check_runner RUNNER: the packaged runner lists the example bundle, one shard per
# certificate, with the certlist and certlist-split beside it; with a trailing zero octet the
# bundle fails as one certlist run does.
check_runner() {
  local runner=$1 work=$scratch/runner
  rm -rf "$work"
  mkdir "$work"
  cp "$root/examples/cert.der" "$work/bundle.der"
  run_tool "$work" env PATH=/usr/bin:/bin "$runner" --shard-size 1 bundle.der
  if ((status != 0)) || [[ -s $scratch/err ]] || ! cmp -s "$scratch/out" "$expected"; then
    fail "runner: status $status on the example bundle: $(head -c 500 "$scratch/err")"
  fi
  printf '\0' >>"$work/bundle.der"
  run_tool "$work" env PATH=/usr/bin:/bin "$runner" --shard-size 1 bundle.der
  if ((status != 2)) || [[ -s $scratch/out ]] ||
    [[ $(head -n 1 "$scratch/err") != "panic: x509: malformed certificate" ]]; then
    fail "runner: status $status with a trailing octet: $(head -c 500 "$scratch/err")"
  fi
}

for package in "$@"; do
  failures_before=$failures
  unpacked=$scratch/unpacked
  rm -rf "$unpacked"
  mkdir "$unpacked"
  case $package in
    *.deb)
      dpkg-deb -x "$package" "$unpacked"
      echo "$package: Depends: $(dpkg-deb -f "$package" Depends)"
      check_files "$unpacked" usr/bin/certlist usr/share/man/man1/certlist.1.gz \
        usr/bin/certlist-split usr/share/man/man1/certlist-split.1.gz \
        usr/bin/certlist-parallel usr/share/man/man1/certlist-parallel.1.gz \
        usr/bin/certlist-shards usr/share/man/man1/certlist-shards.1.gz \
        usr/bin/certlist-gather usr/share/man/man1/certlist-gather.1.gz \
        usr/share/doc/certlist/copyright
      check_licence "$unpacked/usr/share/doc/certlist/copyright" "License: Apache-2.0"
      [[ -x $unpacked/usr/bin/certlist-parallel ]] || fail "certlist-parallel is not executable"
      [[ ", $(dpkg-deb -f "$package" Depends)," == *", parallel,"* ]] ||
        fail "Depends does not name parallel"
      check_tool "$unpacked/usr/bin/certlist"
      check_splitter "$unpacked/usr/bin/certlist-split" "$unpacked/usr/bin/certlist"
      check_runner "$unpacked/usr/bin/certlist-parallel"
      check_gatherer "$unpacked/usr/bin/certlist-gather"
      ;;
    *.zip)
      unzip -q "$package" -d "$unpacked"
      # CPack puts everything in one top folder named like the package.
      top=$unpacked/$(basename "$package" .zip)
      check_files "$top" certlist.exe certlist-split.exe certlist-gather.exe README.txt NOTICES.txt LICENSE.txt \
        licenses/LGPL-2.1.txt
      check_licence "$top/LICENSE.txt" "Apache License"
      [[ ! -e $top/certlist-parallel ]] || fail "the bash shard runner is in the Windows .zip"
      # A Wine prefix of its own, unless the caller names one, so the user's is left alone.
      if [[ -z ${WINEPREFIX:-} ]]; then
        own_wine_prefix=$scratch/wine-prefix
        export WINEPREFIX=$own_wine_prefix
      fi
      WINEDEBUG=-all check_tool wine "$top/certlist.exe"
      WINEDEBUG=-all check_splitter "wine $top/certlist-split.exe" "wine $top/certlist.exe"
      WINEDEBUG=-all check_gatherer wine "$top/certlist-gather.exe"
      ;;
    *)
      fail "neither a .deb nor a .zip"
      continue
      ;;
  esac
  if ((failures == failures_before)); then
    echo "$package: the packaged tool lists the example bundle as expected"
  fi
done

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
