#!/usr/bin/env bash
# Builds Skelvo and runs the whole test suite inside a network lab of its own,
# then checks the packages (scripts/package-check.sh), then every fuzz target
# briefly (scripts/fuzz.sh, SKELVO_FUZZ_SECONDS each,
# default 10; 0 skips them).
# Needs root (network namespaces); removes everything it made, also on failure.
# With SKELVO_HARDENING=1 the suite is also run under AddressSanitizer with
# UndefinedBehaviorSanitizer, and the threaded tests under ThreadSanitizer
# (scripts/sanitize.sh), which takes some 20 minutes more.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVO_BUILD_DIR:-$root/build}

if [ "$(id -u)" != 0 ]; then
    exec sudo -E "$0" "$@"
fi

"$root/scripts/build.sh" || exit 1

. "$root/scripts/lab.sh"
trap 'lab_down' EXIT
trap 'exit 130' INT TERM
lab_up || exit 1
echo "Lab $LAB_ID: workstation $LAB_WS, devices $LAB_DEV"

# In the background, so a signal is handled at once rather than after ctest;
# lab_down then ends every process left in the namespaces.
lab_ws env QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --timeout 300 "$@" &
wait $!
status=$?

lab_down
trap - EXIT

# The packages, unpacked and checked as installed (a lab of its own);
# SKELVO_PACKAGE_CHECK=0 skips it.
if [ "${SKELVO_PACKAGE_CHECK:-1}" != 0 ]; then
    echo "== Package check"
    "$root/scripts/package-check.sh" || status=1
fi

# Each stage builds in a folder of its own; the sanitizer runs make labs of
# their own. The fuzz targets open nothing but a loopback socket.
fuzz_seconds=${SKELVO_FUZZ_SECONDS:-10}
if [ "$fuzz_seconds" != 0 ]; then
    echo "== Fuzzing: every target for $fuzz_seconds s"
    "$root/scripts/fuzz.sh" "$fuzz_seconds" || status=1
fi
if [ "${SKELVO_HARDENING:-0}" = 1 ]; then
    SKELVO_HARDENING=0 SKELVO_FUZZ_SECONDS=0 "$root/scripts/sanitize.sh" all "$@" || status=1
fi
exit "$status"
