#!/usr/bin/env bash
# Configures and builds into build/ (or $SKELVO_BUILD_DIR). SKELVO_BUILD_TYPE
# and SKELVO_CMAKE_ARGS (extra configure arguments, e.g. sanitizer flags) are
# for the sanitizer runs; unset, the build is the ordinary one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVO_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
extra_args=()
if [ -n "${SKELVO_CMAKE_ARGS:-}" ]; then
    eval "extra_args=($SKELVO_CMAKE_ARGS)"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${SKELVO_BUILD_TYPE:-RelWithDebInfo} \
    "${extra_args[@]}" >/dev/null
cmake --build "$build"
