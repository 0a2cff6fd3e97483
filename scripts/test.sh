#!/usr/bin/env bash
# The test command. Five stages, each in build folders and a network lab of
# its own:
#   1. the whole suite, two tests at a time (preset "default", build/);
#   2. the packages, built, unpacked and checked as installed
#      (scripts/package-check.sh; SKELVO_PACKAGE_CHECK=0 skips it);
#   3. Windows: the cross build (preset "windows", build-windows/, with a Qt
#      for Windows built once into /var/cache/skelvo), its tests, skelvo-cli's
#      end-to-end tests, the window and the installer under Wine
#      (scripts/windows-stage.sh; SKELVO_WINDOWS=0 skips it);
#   4. every fuzz target for SKELVO_FUZZ_SECONDS each (default 10; 0 skips
#      them; scripts/fuzz.sh, build-fuzz/);
#   5. the whole suite under AddressSanitizer with UndefinedBehaviorSanitizer
#      (preset "asan", build-asan/); any report, from a test or from a program
#      it starts, fails the run. SKELVO_ASAN=0 skips it. Its build runs at low
#      priority beside stages 2 to 4, which mostly wait on timers and Wine.
# Arguments go to ctest in stages 1 and 5 (e.g. -R tst_devsim).
# Needs root (network namespaces); removes everything it made, also on failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "$(id -u)" != 0 ]; then
    exec sudo -E "$0" "$@"
fi

"$root/scripts/suite.sh" default "$@"
status=$?

asan=${SKELVO_ASAN:-1}
if [ "$asan" != 0 ]; then
    asan_log=$(mktemp /tmp/skelvo-asan-build.XXXXXX)
    nice -n 15 "$root/scripts/build.sh" asan >"$asan_log" 2>&1 &
    asan_build=$!
fi

# The packages, unpacked and checked as installed (a lab of its own).
if [ "${SKELVO_PACKAGE_CHECK:-1}" != 0 ]; then
    echo "== Package check"
    "$root/scripts/package-check.sh" || status=1
fi

if [ "${SKELVO_WINDOWS:-1}" != 0 ]; then
    echo "== Windows"
    "$root/scripts/windows-stage.sh" || status=1
fi

# The fuzz targets open nothing but a loopback socket.
fuzz_seconds=${SKELVO_FUZZ_SECONDS:-10}
if [ "$fuzz_seconds" != 0 ]; then
    echo "== Fuzzing: every target for $fuzz_seconds s"
    SECONDS=0
    "$root/scripts/fuzz.sh" "$fuzz_seconds" || status=1
    echo "== Fuzzing: done after $((SECONDS / 60)) min $((SECONDS % 60)) s"
fi

if [ "$asan" != 0 ]; then
    if ! wait "$asan_build"; then
        tail -n 60 "$asan_log"
        echo "== asan: the build failed"
        status=1
    fi
    rm -f "$asan_log"
    "$root/scripts/suite.sh" asan "$@" || status=1
fi
exit "$status"
