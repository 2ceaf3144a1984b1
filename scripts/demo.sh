#!/usr/bin/env bash
# Builds Tallygrove against the stand-in hosted application on loopback,
# serves the stand-in's demo page over HTTPS with a test CA that this machine
# trusts, and opens the program on it. The demo page offers one thing to try
# for each of the shell's behaviours: a link away, a new window, a download, a
# notification, a drag region, and a service that goes away and comes back.
# The same site on a second port stands for another site. Without a display
# it runs under Xvfb and openbox with a session bus of its own, saves a
# screenshot once the page has loaded, and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh

port=8443
other_site_port=8444
app_url="https://localhost:$port/"
cmake -S . -B build -DTALLYGROVE_APP_URL="$app_url" >/dev/null
cmake --build build -j "$(nproc)" --target tallygrove
echo "Adding a test CA to this machine's trusted roots, so that the program can verify the stand-in"
echo "with TLS verification on. It can sign for localhost, 127.0.0.1 and ::1 only, and its key is"
echo "deleted once its certificates are made. To remove it: scripts/test-ca.sh --remove"
scripts/test-ca.sh build/test-pki >/dev/null

demo=$root/out/demo
rm -rf "$demo" && mkdir -p "$demo/home" "$demo/runtime" && chmod 700 "$demo/runtime"
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

# Waits up to $2 seconds for command $1 to succeed.
wait_for() {
  local deadline=$((SECONDS + $2))
  until eval "$1" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || { echo "timed out waiting for: $1" >&2; return 1; }
    sleep 0.2
  done
}

/usr/bin/python3 tests/standin/standin_server.py --port "$port" --extra-port "$other_site_port" \
  --cert build/test-pki/localhost.crt --key build/test-pki/localhost.key \
  --root-page demo.html --allow-go-away \
  --log "$demo/standin.log" >"$demo/standin.out" 2>&1 &
pids+=($!)
wait_for "grep -q ready '$demo/standin.out'" 20

# The demo keeps its profile apart from the user's own. X clients find their
# cookie through XAUTHORITY, which defaults to ~/.Xauthority: it must keep
# pointing at the user's file once HOME is replaced.
if [ -n "${DISPLAY:-}" ]; then
  export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority}
fi
export HOME=$demo/home XDG_DATA_HOME=$demo/home/.local/share XDG_CONFIG_HOME=$demo/home/.config \
  XDG_CACHE_HOME=$demo/home/.cache XDG_RUNTIME_DIR=$demo/runtime

if [ -n "${DISPLAY:-}" ]; then
  echo "Opening Tallygrove on $app_url; close its window to end the demo."
  build/src/main/tallygrove
  exit $?
fi

# Xvfb picks a free display itself and writes its number once it accepts
# clients, so two demos (or a demo and a test run) never race for one.
exec 7<> <(:)
Xvfb -displayfd 7 -screen 0 1920x1200x24 -nolisten tcp >"$demo/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 -u 7 number || { echo "Xvfb did not start; its log:" >&2; cat "$demo/xvfb.log" >&2; exit 1; }
exec 7<&-
export DISPLAY=:$number
# Without a desktop there is no session bus either; GLib would autolaunch one
# per program, and those would outlive the demo.
bus_address=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$demo/dbus.pid")
pids+=("$(cat "$demo/dbus.pid")")
export DBUS_SESSION_BUS_ADDRESS=$bus_address
openbox >"$demo/openbox.log" 2>&1 &
pids+=($!)
wait_for "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" 20

build/src/main/tallygrove 2>"$demo/tallygrove.err" &
program=$!
pids+=($program)
if ! wait_for "grep -q '\"event\": *\"load\"' '$demo/standin.log'" 60; then
  echo "The page did not load. Tallygrove's standard error:" >&2
  cat "$demo/tallygrove.err" >&2
  exit 1
fi
# One more frame after the load event, so that the page has painted.
sleep 1
screenshot=$demo/tallygrove-screenshot.png
import -window root "$screenshot"
kill -TERM "$program"
wait "$program" || true
echo "Screenshot of Tallygrove showing the stand-in: $screenshot"
