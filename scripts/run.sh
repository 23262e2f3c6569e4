#!/usr/bin/env bash
# Starts the program on the user's display (Wayland or X11). Without a display it starts a virtual one with a
# window manager, saves a screenshot of the running program and keeps it running until ^C.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
exe=$build/quorvane

# A Wayland session (the program then runs as a native Wayland client) or an X11 display.
runtime=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}
if [[ -n ${WAYLAND_DISPLAY:-} && ( -S $WAYLAND_DISPLAY || -S $runtime/$WAYLAND_DISPLAY ) ]]; then
  exec "$exe"
fi
if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
  exec "$exe"
fi

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM

display=:$((90 + RANDOM % 100))
# -noreset: the server must not reset between the start-up probe and the window manager.
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")

# The program itself picks Qt Quick's software renderer on Xvfb's software OpenGL.
"$exe" &
app=$!
pids+=("$app")
echo "No display found: the program runs on the virtual display $display."
for _ in $(seq 300); do
  xdotool search --onlyvisible --name '^Quorvane$' >/dev/null 2>&1 && break
  kill -0 "$app" 2>/dev/null || { echo "The program ended early."; exit 1; }
  sleep 0.1
done
# Wait until the page has painted: a bare window is one flat colour, the page has many.
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do
  import -window root "$build/run-screenshot.png" 2>/dev/null || true
  colours=$(convert "$build/run-screenshot.png" -format %k info: 2>/dev/null || echo 0)
  ((colours > 50)) && break
  sleep 0.5
done
sleep 1 # let late fonts and images settle
import -window root "$build/run-screenshot.png"
echo "Screenshot of the running program: $build/run-screenshot.png (Ctrl+C to stop)"
wait "$app"
