#!/usr/bin/env bash
# The suite under a sanitizer, built with gcc in a folder of its own and run in
# a lab of its own (scripts/suite.sh):
#   asan  the whole suite under AddressSanitizer with UndefinedBehaviorSanitizer
#         (build-asan/; the test command runs this too)
#   tsan  the tests labelled "threaded" under ThreadSanitizer (build-tsan/)
#   scripts/sanitize.sh [asan|tsan|all] [ctest arguments...]
# Needs root (the lab). Any sanitizer report fails the run; the reports are
# printed at the end and kept in <build>/sanitizer-reports/.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}
[ $# -gt 0 ] && shift

if [ "$(id -u)" != 0 ]; then
    exec sudo -E "$0" "$which" "$@"
fi

status=0
case $which in
    asan|tsan) "$root/scripts/suite.sh" "$which" "$@" || status=1 ;;
    all)
        "$root/scripts/suite.sh" asan "$@" || status=1
        "$root/scripts/suite.sh" tsan "$@" || status=1
        ;;
    *) echo "usage: $0 [asan|tsan|all] [ctest arguments...]" >&2; exit 2 ;;
esac
exit "$status"
