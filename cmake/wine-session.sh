#!/bin/sh
# wine-session.sh start|stop: the Wine prefix and persistent wineserver for the Windows tests.
# Every stream is redirected: a background wineserver holding ctest's pipes would hang ctest.
set -eu
case "${1:-}" in
  start)
    mkdir -p "$WINEPREFIX"
    # The persistent server first: wineboot would otherwise start one that ends with it. One
    # already serving this prefix (a run cut short) serves as well.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    wineboot -i </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: wine-session.sh start|stop" >&2
    exit 2
    ;;
esac
