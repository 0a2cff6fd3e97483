#!/usr/bin/env bash
# Builds the benchmarks (preset "bench": RelWithDebInfo as the packages are
# built, into build-bench/), runs them in a network lab of their own and
# prints every ratio against its goal. The start-up bench runs under an X
# server of its own (Xvfb), as a user's window does; the others offscreen.
# Needs root (network namespaces); removes everything it made, also on failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench

if [ "$(id -u)" != 0 ]; then
    exec sudo -E "$0" "$@"
fi

"$root/scripts/build.sh" bench || exit 1

out=$(mktemp -d /tmp/skelvo-bench.XXXXXX)
. "$root/scripts/lab.sh"
. "$root/scripts/xvfb.sh"
trap 'xvfb_down; lab_down; rm -rf "$out"' EXIT
trap 'exit 130' INT TERM
echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
lab_up || exit 1
xvfb_up 1280x1024 || exit 1
mkdir -m 700 "$out/home"

# run BENCH [RESULTS [VARIABLE=VALUE [FUNCTION]]]: one benchmark, its results
# under the name RESULTS, with one more environment variable, or only one of
# its functions.
run() {
    local name=$1 results=${2:-$1}
    local -a extra=() functions=()
    [ $# -ge 3 ] && [ -n "$3" ] && extra=("$3")
    [ $# -ge 4 ] && functions=("$4")
    local platform=offscreen
    # What a user waits for is a window on a screen.
    [ "$name" = bench_startup ] && platform=xcb
    echo "== $results"
    lab_ws env HOME="$out/home" XDG_RUNTIME_DIR="$out/home" QT_QPA_PLATFORM=$platform DISPLAY="$XVFB_DISPLAY" \
        SKELVO_DEVSIM="$build/tools/devsim/devsim" SKELVO_PROGRAM="$build/app/Skelvo" SKELVO_CLI="$build/cli/skelvo-cli" \
        "${extra[@]}" "$build/bench/$name" "${functions[@]}" -o "$out/$results.csv,csv" -o "$out/$results.txt,txt" 2>/dev/null
    grep -E -A1 '^(FAIL|RESULT)' "$out/$results.txt" | grep -v '^--'
    return 0
}

for bench in bench_decode bench_workerburst bench_windowlist bench_filter bench_stall bench_startup bench_cli; do
    run $bench &
    wait $! || exit 1
done
# The bursts again with every receive buffer capped as stock Linux caps it
# (net.core.rmem_max 212,992 bytes; a namespace cannot lower its own).
run bench_workerburst bench_workerburst_capped LD_PRELOAD="$build/tests/librcvbufcap.so" liveBurst &
wait $! || exit 1

# value FUNCTION TAG: the measured value from the CSV results.
value() {
    cat "$out"/*.csv | awk -F, -v f="\"$1\"" -v t="\"$2\"" '$1 == f && $2 == t { print $4; exit }'
}

# figure LABEL MEASURED GOAL: an absolute value against its goal.
figure() {
    awk -v label="$1" -v m="$2" -v goal="$3" 'BEGIN {
        if (m == "") { printf "%-52s no result\n", label; exit }
        printf "%-52s %8.3f  (goal < %s: %s)\n", label, m, goal, (m < goal ? "met" : "MISSED")
    }'
}

# found LABEL FOUND SENT GOAL: the share of a burst's replies found, in percent,
# against the least it must be.
found() {
    awk -v label="$1" -v f="$2" -v n="$3" -v goal="$4" 'BEGIN {
        if (f == "") { printf "%-52s no result\n", label; exit }
        p = 100 * f / n
        printf "%-52s %7.1f %%  (goal >= %s %%: %s)\n", label, p, goal, (p >= goal ? "met" : "MISSED")
    }'
}

# at_most LABEL MEASURED BASELINE GOAL: a ratio that may reach its goal.
at_most() {
    awk -v label="$1" -v m="$2" -v b="$3" -v goal="$4" 'BEGIN {
        if (m == "" || b == "" || b == 0) { printf "%-52s no result\n", label; exit }
        r = m / b
        printf "%-52s %8.3f  (goal <= %s: %s)\n", label, r, goal, (r <= goal ? "met" : "MISSED")
    }'
}

# record LABEL MEASURED BASELINE: a ratio shown without a goal.
record() {
    awk -v label="$1" -v m="$2" -v b="$3" 'BEGIN {
        if (m == "" || b == "" || b == 0) { printf "%-52s no result\n", label; exit }
        printf "%-52s %8.3f\n", label, m / b
    }'
}

# at_most_ms LABEL MEASURED GOAL: a time that may reach its goal.
at_most_ms() {
    awk -v label="$1" -v m="$2" -v goal="$3" 'BEGIN {
        if (m == "") { printf "%-52s no result\n", label; exit }
        printf "%-52s %8.1f  (goal <= %s: %s)\n", label, m, goal, (m <= goal ? "met" : "MISSED")
    }'
}

# ratio LABEL MEASURED BASELINE GOAL
ratio() {
    awk -v label="$1" -v m="$2" -v b="$3" -v goal="$4" 'BEGIN {
        if (m == "" || b == "" || b == 0) { printf "%-52s no result\n", label; exit }
        r = m / b
        printf "%-52s %8.3f  (goal < %s: %s)\n", label, r, goal, (r < goal ? "met" : "MISSED")
    }'
}

echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), Linux $(uname -r)"
echo "Qt: $(qtpaths6 --qt-version 2>/dev/null || echo 6)"
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
for family in old new tavik orveldevs; do
    ratio "(a) decode one $family reply / loopback receive" "$(value decode $family)" \
        "$(value loopbackReceive $family)" 0.1
done
for family in old new tavik orveldevs; do
    ratio "    the same with its log lines discarded" "$(value decodeLinesDiscarded $family)" \
        "$(value loopbackReceive $family)" 0.1
done
at_most "(b) worker reading a burst, per reply / receive-only" "$(value workerReading '')" \
    "$(value receiveOnlyBurst '')" 1.5
record "    the same until every reply is handled" "$(value workerBurst '')" "$(value receiveOnlyBurst '')"
found "(b) found, capped as stock Linux, 1000 replies" "$(value liveBurst 'capped 1000')" 1000 99
found "(b) found, capped as stock Linux, 5000 replies" "$(value liveBurst 'capped 5000')" 5000 95
found "(b) found, uncapped, 1000 replies" "$(value liveBurst 'uncapped 1000')" 1000 100
found "(b) found, uncapped, 5000 replies" "$(value liveBurst 'uncapped 5000')" 5000 100
at_most "(c) 10,000 records: main window / bare QTreeWidget" "$(value mainWindowList '')" "$(value bareTreeWidget '')" 1.5
at_most "(d) start-up to first probe / bare window shown" "$(value startup 'program time')" \
    "$(value startup 'bare window time')" 1.5
at_most "(d) resident memory after a search / bare window" "$(value startup 'program memory')" \
    "$(value startup 'bare window memory')" 1.33
ratio "(e) skelvo-cli scan of 5000 devices / its 1 s search" "$(value scan5000 '')" 1000 1.3
ratio "(e) skelvo-cli idle memory / bare sockets" "$(value idleMemory 'scan')" "$(value idleMemory 'bare sockets')" 1.2
figure "(f) 10,000 rows: slowest filter keystroke, ms" "$(value filterKeystroke '')" 50
at_most_ms "(h) 20 searches, OrvelDevs setup waiting: stall, ms" "$(value searchesBackToBack '')" 50
at_most_ms "(h) 5000 devices at once: largest stall, ms" "$(value burst 'largest stall')" 50
echo "    5000 devices at once: all rows listed after     $(value burst 'all rows listed') ms (median of five)"
at_most_ms "(h) window applying and verifying 250 devices: stall, ms" "$(value assignAddresses '')" 50
figure "(g) skelvo-cli watch, 2000 devices: RSS growth, KiB" "$(value watchSoak '')" 1024
at_most "(i) apply, 250 devices / search + single sets" "$(value apply250 'apply')" \
    "$(value apply250 'search and single sets')" 1.5
