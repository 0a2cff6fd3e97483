#!/usr/bin/env bash
# One run of the test suite: builds with a preset of CMakePresets.json and
# runs that preset's tests inside network labs of its own (two, so that two
# lab tests run at a time; SKELVO_LABS_AT_ONCE=1 runs them one by one).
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
# Most lab tests wait on timers and devices, so two labs run two of them at a
# time: ctest hands each lab test one lab (the resource "lab", described in
# $labs/labs.json) and tests/support/in-lab.sh enters it. Tests without the
# lab run in the last lab's workstation namespace, beside ctest.
labs=$build/labs
rm -rf "$labs"
mkdir -p "$labs"
groups=
for n in $(seq "${SKELVO_LABS_AT_ONCE:-2}"); do
    lab_up || exit 1
    lab_describe "$labs/lab$n.env"
    groups="$groups${groups:+, }{\"id\": \"lab$n\", \"slots\": 1}"
    echo "== $preset: lab $LAB_ID, workstation $LAB_WS, devices $LAB_DEV"
done
printf '{"version": {"major": 1, "minor": 0}, "local": [{"lab": [%s]}]}\n' "$groups" >"$labs/labs.json"
export SKELVO_LABS=$labs

# In the background, so a signal is handled at once rather than after ctest;
# lab_down then ends every process left in the namespaces.
lab_ws ctest --preset "$preset" --resource-spec-file "$labs/labs.json" "$@" &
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
