#!/usr/bin/env bash
# Builds Skelvo and runs the whole test suite inside a network lab of its own.
# Needs root (network namespaces); removes everything it made, also on failure.
# With SKELVO_HARDENING=1 (as CI runs it) the suite is followed by a short run
# of every fuzz target (scripts/fuzz.sh) and the whole suite under
# AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitize.sh asan).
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

if [ "${SKELVO_HARDENING:-0}" = 1 ]; then
    lab_down
    trap - EXIT
    # Each stage builds in a folder of its own; the sanitizer run makes its own lab.
    SKELVO_HARDENING=0 "$root/scripts/fuzz.sh" "${SKELVO_FUZZ_SECONDS:-10}" || status=1
    SKELVO_HARDENING=0 "$root/scripts/sanitize.sh" asan "$@" || status=1
fi
exit "$status"
