#!/usr/bin/env bash
# Builds Skelvo and starts it on this computer's own networks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVO_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
if [ ! -x "$build/app/Skelvo" ]; then
    echo "Skelvo is built as far as it exists today; its main window is not there yet, so there is nothing to start."
    exit 0
fi
exec "$build/app/Skelvo" "$@"
