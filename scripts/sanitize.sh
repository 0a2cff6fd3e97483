#!/usr/bin/env bash
# The whole suite under AddressSanitizer with UndefinedBehaviorSanitizer
# (build-asan/), then the threaded tests under ThreadSanitizer (build-tsan/);
# each run builds with gcc and runs in a lab of its own through scripts/test.sh.
#   scripts/sanitize.sh [asan|tsan|all] [ctest arguments...]
# Needs root (the lab). Any sanitizer report makes the test that caused it fail.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}
[ $# -gt 0 ] && shift

if [ "$(id -u)" != 0 ]; then
    exec sudo -E "$0" "$which" "$@"
fi

supp=$root/scripts/sanitizers
# The suite only: no fuzzing stage, no nested hardening run.
export SKELVO_FUZZ_SECONDS=0 SKELVO_HARDENING=0

run_asan() {
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer: whole suite"
    SKELVO_BUILD_DIR=${SKELVO_ASAN_BUILD_DIR:-$root/build-asan} \
    SKELVO_CMAKE_ARGS='"-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"' \
    ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
    LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$root/scripts/test.sh" "$@"
}

# The tests whose code runs on more than one thread: the logger, the worker
# framework, the device manager, the sockets of the four families and every
# test of the end-to-end folders (tests/e2e*).
threaded_tests() {
    local names=(tst_logger tst_deviceframework tst_devicemanager tst_protocolsockets)
    local list
    for list in "$root"/tests/e2e*/CMakeLists.txt; do
        [ -f "$list" ] || continue
        while read -r name; do names+=("$name"); done < <(
            sed -n 's/.*skelvo_add_test( *\([A-Za-z0-9_]*\).*/\1/p' "$list")
    done
    local IFS='|'
    echo "^(${names[*]})\$"
}

run_tsan() {
    echo "== ThreadSanitizer: threaded tests"
    local pattern
    pattern=$(threaded_tests)
    echo "   $pattern"
    SKELVO_BUILD_DIR=${SKELVO_TSAN_BUILD_DIR:-$root/build-tsan} \
    SKELVO_CMAKE_ARGS='"-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread"' \
    TSAN_OPTIONS="suppressions=$supp/tsan.supp:second_deadlock_stack=1:history_size=4:halt_on_error=0:exitcode=66:die_after_fork=0" \
        "$root/scripts/test.sh" -R "$pattern" "$@"
}

status=0
case $which in
    asan) run_asan "$@" || status=1 ;;
    tsan) run_tsan "$@" || status=1 ;;
    all)
        run_asan "$@" || status=1
        run_tsan "$@" || status=1
        ;;
    *) echo "usage: $0 [asan|tsan|all] [ctest arguments...]" >&2; exit 2 ;;
esac
exit "$status"
