#!/usr/bin/env bash
# Runs one program of the "windows" build under Wine, finding Qt's and
# MinGW's DLLs where they were built; ctest of that build puts it before each
# test (CMAKE_CROSSCOMPILING_EMULATOR). QTest under Wine writes its results
# only to a file (-o FILE,txt), so for a test the file is printed afterwards,
# and a test that runs longer than SKELVO_WINE_TEST_TIMEOUT seconds (290) is
# ended. Needs WINEPREFIX and SKELVO_QT_WINDOWS; scripts/windows-stage.sh
# starts the prefix's wineserver inside the lab first.
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -uo pipefail
program=$1
shift
: "${SKELVO_QT_WINDOWS:?names the Windows Qt (scripts/build-qt-windows.sh)}"
: "${WINEPREFIX:?names the Wine prefix}"
wine=${SKELVO_WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=${WINEDEBUG:--all}

windowsPath() { local p=${1//\//\\}; echo "Z:$p"; }
runtime() { dirname "$(readlink -f "$(x86_64-w64-mingw32-g++-posix -print-file-name="$1")")"; }
WINEPATH="$(windowsPath "$SKELVO_QT_WINDOWS/bin");$(windowsPath "$(runtime libstdc++-6.dll)");$(windowsPath "$(runtime libwinpthread-1.dll)")"
export WINEPATH

case $(basename "$program") in
tst_*)
    results=$(mktemp --suffix=.txt)
    timeout -k 5 "${SKELVO_WINE_TEST_TIMEOUT:-290}" "$wine" "$program" -o "$(windowsPath "$results"),txt" "$@"
    status=$?
    cat "$results"
    rm -f "$results"
    [ "$status" = 124 ] && echo "wine-run: ended after ${SKELVO_WINE_TEST_TIMEOUT:-290} s" >&2
    exit "$status"
    ;;
*)
    exec "$wine" "$program" "$@"
    ;;
esac
