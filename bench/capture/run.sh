#!/usr/bin/env bash
# Capture benchmark: CaptureMonitor's steps (grab, PNG, base64) on 1920×1080 and 3840×2160
# virtual screens painted with the desktop fixtures, against scrot and libpng in the same run;
# on the 1920×1080 screen also `quorvane --screenshot FILE` as a whole process against scrot;
# then `quorvane --capture` against the capture key, each until the mode chooser shows; then on
# headless sway CaptureMonitor(0) from the page against grim writing a PNG, and on headless GNOME
# and KDE the same through the screenshot portal against the desktop's own screenshot call.
# Usage: bench/capture/run.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
exe=$build/bench/capture_bench
fixtures=${QUORVANE_FIXTURES:-../shared/fixtures}
runs=${QUORVANE_BENCH_RUNS:-9}

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM

free_display() {
  for n in $(seq 40 59) $(seq 400 499); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] || { echo "$n"; return; }
  done
  return 1
}

for size in 1920x1080:screen1080.png 3840x2160:screen2160.png; do
  geometry=${size%%:*}
  picture=$fixtures/${size##*:}
  n=$(free_display)
  # -noreset: the server must not reset between the benchmark's short-lived connections.
  Xvfb ":$n" -screen 0 "${geometry}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 100); do DISPLAY=:$n xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  if [[ -f $picture ]]; then
    # display exits with 1 after painting the root window; the picture is there all the same.
    DISPLAY=:$n display -window root "$picture" || true
  else
    echo "($picture not found: measuring a plain screen, which compresses unrealistically well)"
  fi
  echo "== capture, $geometry"
  DISPLAY=:$n "$exe" --runs "$runs" ${QUORVANE_BENCH_LEVELS:+--levels}
  if [[ $geometry == 1920x1080 ]]; then
    echo "== quorvane --screenshot, $geometry, whole processes"
    DISPLAY=:$n python3 bench/capture/screenshot_bench.py "$build" "$runs"
  fi
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
done
echo "== quorvane --capture and the capture key, 1920x1080, the window in the tray"
python3 bench/capture/capture_key_bench.py "$build" "$runs"
echo "== Wayland: CaptureMonitor(0) from the page against grim, headless sway"
python3 bench/capture/wayland_capture_bench.py "$build" "$runs"
echo "== Wayland: CaptureMonitor(0) through the screenshot portal on headless GNOME and KDE"
python3 bench/capture/portal_capture_bench.py "$build" "$runs"
