#!/usr/bin/env bash
# Makes a fresh Wine prefix for one run of the Windows tests (--start PREFIX),
# or ends the Wine server that run started (--stop PREFIX).
set -euo pipefail
mode=${1:?usage: wine-prefix.sh --start|--stop PREFIX}
export WINEPREFIX=${2:?usage: wine-prefix.sh --start|--stop PREFIX}
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
case "$mode" in
  --start)
    # A prefix left by an earlier run may hold its registry values and files.
    if [ -d "$WINEPREFIX" ]; then
      wineserver -k 2>/dev/null || true
      rm -rf "$WINEPREFIX"
    fi
    # No display: wineboot has nothing to show, and needs none.
    env -u DISPLAY wineboot -i
    wineserver -w
    ;;
  --stop)
    # Only the server of this prefix: -k reaches no other.
    [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
    ;;
  *)
    echo "wine-prefix.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
