#!/usr/bin/env bash
# Builds Skelvo (without its tests) and starts it on this computer's own
# networks. Skelvo broadcasts discovery probes on every interface at start.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVO_APP_BUILD_DIR:-$root/build-app}
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKELVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target Skelvo
exec "$build/app/Skelvo" "$@"
