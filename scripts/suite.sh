#!/usr/bin/env bash
# One run of the test suite: builds with a preset of CMakePresets.json and
# runs that preset's tests inside a network lab of its own.
#   scripts/suite.sh default|asan|tsan [ctest arguments...]
# A sanitizer preset writes every report, of a test or of any program a test
# starts, to <build>/sanitizer-reports/; the run prints them and fails on any.
# Needs root (network namespaces); removes everything it made, also on failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-default}
[ $# -gt 0 ] && shift
case $preset in
    default) build=$root/build ;;
    asan|tsan) build=$root/build-$preset ;;
    *) echo "usage: $0 default|asan|tsan [ctest arguments...]" >&2; exit 2 ;;
esac

if [ "$(id -u)" != 0 ]; then
    exec sudo -E "$0" "$preset" "$@"
fi

# minutes and seconds since the start of the stage
took() { printf '%d min %02d s' $((SECONDS / 60)) $((SECONDS % 60)); }

cd "$root" || exit 1
SECONDS=0
"$root/scripts/build.sh" "$preset" || exit 1
echo "== $preset: built after $(took)"

reports=$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"

. "$root/scripts/lab.sh"
trap 'lab_down' EXIT
trap 'exit 130' INT TERM
lab_up || exit 1
echo "== $preset: lab $LAB_ID, workstation $LAB_WS, devices $LAB_DEV"

# In the background, so a signal is handled at once rather than after ctest;
# lab_down then ends every process left in the namespaces.
lab_ws ctest --preset "$preset" "$@" &
wait $!
status=$?
echo "== $preset: tests done after $(took)"

lab_down
trap - EXIT

found=$(find "$reports" -type f | sort)
if [ -n "$found" ]; then
    echo "== $preset: sanitizer reports"
    for report in $found; do
        echo "-- $report"
        cat "$report"
    done
    # One fault usually fails several tests (and a test that dies leaves the
    # lab as it was at that moment), so the distinct places come last.
    echo "== $preset: $(echo "$found" | wc -l) sanitizer reports, by place:"
    # shellcheck disable=SC2086
    grep -h '^SUMMARY' $found | sort | uniq -c
    status=1
fi
exit "$status"
