#!/usr/bin/env bash
# Renders both settings dialogs with valid, red and disabled editors to PNG,
# on a private X server that is stopped again however the script ends.
# Usage: screenshot-dialogs.sh [output folder]   (default: docs/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
out=$(realpath -m "${1:-$root/docs/screenshots}")

cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target dialogshots

display=77
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done

Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT

for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start on :$display" >&2; exit 1; }
    sleep 0.1
done

DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$build/tools/dialogshots/dialogshots" "$out"
