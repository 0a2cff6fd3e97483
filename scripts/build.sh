#!/usr/bin/env bash
# Configures and builds with one preset of CMakePresets.json (default:
# "default", into build/; the others build into build-<preset>/).
#   scripts/build.sh [default|release|asan|tsan|fuzz|bench|windows]
# "windows" does the whole cross build from a fresh clone: the packages it
# needs, Qt for Windows (built once into its cache, scripts/build-qt-windows.sh),
# the build, the deployed tree (build-windows/deploy) and, beside it, the ZIP,
# the NSIS installer and the MSI (build-windows/skelvo-<version>-win64.*).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-default}
cd "$root"
if [ "$preset" != windows ]; then
    "$root/scripts/deps.sh"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    exit 0
fi

"$root/scripts/deps.sh" --windows
build=$root/build-windows
mkdir -p "$build"
echo "== Qt for Windows (the first time it is built, which takes long; log in $build/qt-windows.log)"
"$root/scripts/build-qt-windows.sh" >"$build/qt-windows.log" 2>&1 || {
    tail -n 40 "$build/qt-windows.log"
    exit 1
}
SKELVO_QT_WINDOWS=$(tail -n 1 "$build/qt-windows.log")
export SKELVO_QT_WINDOWS
echo "== Qt for Windows in $SKELVO_QT_WINDOWS"
cmake --preset windows >/dev/null
cmake --build --preset windows
rm -rf "$build/deploy" "$build"/skelvo-*-win64.*
cmake --install "$build" --prefix "$build/deploy" --strip >"$build/install.log" 2>&1 || { cat "$build/install.log"; exit 1; }
# The MSI comes after the NSIS installer (packaging/windows/cpack-msi.cmake).
(cd "$build" && cpack -G "ZIP;NSIS") >"$build/cpack.log" 2>&1 || { tail -n 40 "$build/cpack.log"; exit 1; }
ls -1 "$build"/skelvo-*-win64.zip "$build"/skelvo-*-win64.exe "$build"/skelvo-*-win64.msi
