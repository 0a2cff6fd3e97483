#!/usr/bin/env bash
# Configures and builds into build/ (or $SKELVO_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVO_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${SKELVO_BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$build"
