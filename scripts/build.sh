#!/usr/bin/env bash
# Configures and builds with one preset of CMakePresets.json (default:
# "default", into build/; the others build into build-<preset>/).
#   scripts/build.sh [default|release|asan|tsan|fuzz|bench]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-default}
"$root/scripts/deps.sh"
cd "$root"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
