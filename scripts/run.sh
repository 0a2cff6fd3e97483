#!/usr/bin/env bash
# Builds Skelvo (preset "release", without its tests, into build-release/) and
# starts it on this computer's own networks. Skelvo broadcasts discovery
# probes on every interface at start.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release
exec "$root/build-release/app/Skelvo" "$@"
