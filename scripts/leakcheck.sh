#!/bin/bash
# One whole run of Skelvo under valgrind's memcheck in the network lab: the
# window opens (offscreen), the first search finds one simulated device of
# every family, then the program is closed like its window (SIGTERM) while
# the search still runs. Prints valgrind's summary and every loss record or
# memory error with a frame in the project's own code; exits 1 if there is one.
#
#   sudo scripts/leakcheck.sh            (builds into build-leak/)
#   BUILD=build-x scripts/leakcheck.sh   (another build folder)
#
# Needs root for the lab. Takes about a minute: valgrind is slow.
set -u
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${BUILD:-build-leak}
SUPP=$ROOT/scripts/valgrind/qt-platform.supp

if ! command -v valgrind >/dev/null; then
    apt-get install -y valgrind >/dev/null || { echo "leakcheck: valgrind is missing" >&2; exit 2; }
fi
{ [ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null; } &&
    cmake --build "$BUILD" --target Skelvo devsim >/dev/null || { echo "leakcheck: build failed" >&2; exit 2; }
PROGRAM=$(find "$BUILD" -type f -name Skelvo -perm -u+x | head -n 1)
DEVSIM=$BUILD/tools/devsim/devsim

. scripts/lab.sh
lab_up || exit 2
WORK=$(mktemp -d /tmp/skelvo-leak.XXXXXX)
cleanup() {
    [ -n "${KEEP:-}" ] && cp -r "$WORK" /tmp/skelvo-leak-kept
    lab_down
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

lab_dev "$DEVSIM" >"$WORK/devsim.out" 2>&1 &
for _ in $(seq 100); do grep -q '^devsim ready' "$WORK/devsim.out" && break; sleep 0.1; done
grep -q '^devsim ready' "$WORK/devsim.out" || { echo "leakcheck: devsim did not start" >&2; exit 2; }

# One run: start under valgrind, wait until the log has COUNT lines holding
# TEXT, close like the window (SIGTERM), then judge valgrind's report.
failed=0
run_once() {
    local name=$1 text=$2 count=$3
    local home="$WORK/$name" report="$WORK/$name.valgrind.txt"
    local log="$home/data/Orvel Engineering/Skelvo/Skelvo.log"
    mkdir -p "$home/run" && chmod 700 "$home/run"
    # `ip netns exec` and env exec the next program, so $! is valgrind's (and the program's) process.
    ip netns exec "$LAB_WS" env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
        valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect,possible \
        --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes --num-callers=40 \
        --fullpath-after="$ROOT/" --suppressions="$SUPP" --log-file="$report" "$PROGRAM" &
    local pid=$! seen=0 code
    for _ in $(seq 1200); do
        seen=$(grep -c "$text" "$log" 2>/dev/null)
        [ "${seen:-0}" -ge "$count" ] && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM $pid 2>/dev/null
    wait $pid
    code=$?

    echo "== $name: \"$text\" $seen of $count; exit code $code; last lines of the log:"
    tail -n 6 "$log" | cut -c21- | sed 's/^/   /'
    sed -n '/HEAP SUMMARY/,$p' "$report" | sed 's/^==[0-9]*== /   /'
    # A record or error counts when one of its frames is in the project's sources.
    awk '
        /^==[0-9]+== *$/ { if (block != "" && own) { print block; n++ } block = ""; own = 0; next }
        { line = $0; sub(/^==[0-9]+== /, "", line); block = block line "\n" }
        /(app|discovery|protocols|ui)\/[A-Za-z0-9_]+\.(cpp|h):[0-9]+/ && $0 !~ /SUMMARY/ { own = 1 }
        END { if (block != "" && own) { print block; n++ } exit n > 0 }
    ' "$report" >"$WORK/$name.own.txt"
    if [ $? -ne 0 ] || [ "${seen:-0}" -lt "$count" ] || [ $code -ne 0 ]; then
        echo "   FAILED"
        cat "$WORK/$name.own.txt"
        failed=1
    fi
}

run_once during-search ' DEBUG   Found ' 4
run_once after-search ' DEBUG   Search ended.' 1

if [ $failed -ne 0 ]; then
    echo "leakcheck: FAILED"
    exit 1
fi
echo "leakcheck: no leak or memory error from the project's code"
