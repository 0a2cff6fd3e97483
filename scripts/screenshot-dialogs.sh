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

. "$root/scripts/xvfb.sh"
trap xvfb_down EXIT
xvfb_up 1024x768

DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb "$build/tools/dialogshots/dialogshots" "$out"
