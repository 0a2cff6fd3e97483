#!/usr/bin/env bash
# Builds the icon generator and redraws res/*.png (the buttons, and the logo
# for the desktop icon theme at every size) and res/Logo.ico.
# The generator is configured on its own, so a half-finished change elsewhere
# in the tree cannot stop the pictures from being redrawn.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVO_ICONGEN_BUILD_DIR:-$root/build-icongen}
"$root/scripts/deps.sh"
cmake -S "$root/tools/icongen" -B "$build" -G Ninja >/dev/null
cmake --build "$build"
QT_QPA_PLATFORM=offscreen "$build/icongen" "$root/res"
echo "Redrawn: res/search.png res/stop.png res/settings.png res/web.png res/assign.png res/Logo.ico res/logo-*.png"
