#!/usr/bin/env bash
# Brings every translation file (i18n/*.ts) up to date with the sources: new
# texts are added unfinished, texts no longer used are dropped. Translate the
# unfinished ones (Qt Linguist, or by hand), then run the suite: tst_catalogue
# fails while any is missing or unfinished, or keeps other place markers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVO_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target update_translations
for ts in "$root"/i18n/*.ts; do
    echo "$(basename "$ts"): $(grep -c 'type="unfinished"' "$ts") unfinished"
done
