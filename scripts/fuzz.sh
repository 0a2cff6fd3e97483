#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, AddressSanitizer,
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for the given
# number of seconds (default 60). The targets are those of fuzz/targets.txt;
# SKELVO_FUZZ_TARGETS picks some (space-separated), SKELVO_FUZZ_JOBS runs that
# many at a time (default 1).
#
# The seeds in fuzz/corpus/ are read only; what a run learns goes to
# <build>/corpus/<target>, and every finding to <build>/findings/<target>/.
# Reproduce one with: <build>/fuzz/<target> <finding file>
# The TCP target listens on 127.0.0.1:2353 (loopback only); nothing else opens
# a socket, and no worker is ever started.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-60}
jobs=${SKELVO_FUZZ_JOBS:-1}
all_targets=$(awk '/^[A-Za-z]/ { print $1 }' "$root/fuzz/targets.txt")
targets=${SKELVO_FUZZ_TARGETS:-$all_targets}

missing=()
for p in clang-14 libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=
    [ "$(id -u)" = 0 ] || sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || exit 1
fi
"$root/scripts/deps.sh" || exit 1

cd "$root" || exit 1
cmake --preset fuzz >/dev/null || exit 1
# shellcheck disable=SC2086
cmake --build --preset fuzz --target $targets || exit 1

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$build/run
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

run_one() {
    local target=$1
    local work=$build/corpus/$target findings=$build/findings/$target log=$build/logs/$target.log
    mkdir -p "$work" "$findings" "$build/logs"
    local options=()
    [ -f "$root/fuzz/dict/$target.dict" ] && options=(-dict="$root/fuzz/dict/$target.dict")
    # Each request leaves its answer time-out pending for seconds, so every
    # input would look like a leak; leaks are still checked at exit.
    [ "$target" = fuzz_orveldevs_tcp ] && options+=(-detect_leaks=0)
    "$build/fuzz/$target" "$work" "$root/fuzz/corpus/$target" "${options[@]}" \
        -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/" >"$log" 2>&1
    local rc=$?
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    local found
    found=$(find "$findings" -type f | wc -l)
    printf '%-22s exit %-3s executions %-12s corpus %-6s findings %s\n' "$target" "$rc" "${runs:-?}" \
        "$(find "$work" -type f | wc -l)" "$found"
    [ "$rc" = 0 ] && [ "$found" = 0 ]
}

status=0
running=0
pids=()
for target in $targets; do
    run_one "$target" &
    pids+=($!)
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
[ "$status" = 0 ] || echo "Findings or failures: see $build/logs/ and $build/findings/"
exit "$status"
