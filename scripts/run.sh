#!/usr/bin/env bash
# Starts the program on the user's display. Without a display it starts a virtual one with a
# window manager, saves a screenshot of the running program and keeps it running until ^C.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
exe=$build/quorvane

if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
  exec "$exe"
fi

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")

"$exe" &
app=$!
pids+=("$app")
echo "No display found: the program runs on the virtual display $display."
for _ in $(seq 300); do
  xdotool search --onlyvisible --name '^Quorvane$' >/dev/null 2>&1 && break
  kill -0 "$app" 2>/dev/null || { echo "The program ended early."; exit 1; }
  sleep 0.1
done
sleep 3 # let the page paint
import -window root "$build/run-screenshot.png"
echo "Screenshot of the running program: $build/run-screenshot.png (Ctrl+C to stop)"
wait "$app"
