#!/usr/bin/env bash
# Pictures of the main window for the docs: the first run, a filtered list,
# one row per device, keep searching, and the first run at twice the pixel
# density. The
# window runs inside a private network lab (the workstation has two addresses,
# so every device answers more than once) against simulated devices, on a
# private X server; everything is removed again however the script ends.
# Needs root for the lab. Usage: screenshot-window.sh [output folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVO_BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$root/docs/screenshots}")

if [ "$(id -u)" != 0 ]; then
    exec sudo -E "$0" "$@"
fi

"$root/scripts/deps.sh" || exit 1
cmake -S "$root" -B "$build" -G Ninja >/dev/null || exit 1
cmake --build "$build" --target windowshots devsim || exit 1

. "$root/scripts/lab.sh"
. "$root/scripts/xvfb.sh"
homes=$(mktemp -d /tmp/skelvo-shots.XXXXXX)
cleanup() {
    xvfb_down
    lab_down
    rm -rf "$homes"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
lab_up || exit 1
# The status line names the interface searched: a name as a workstation has.
lab_name_workstation_interface eth0 || exit 1
lab_add_second_address || exit 1

# The window's watch adds and removes devices through this pipe.
mkfifo -m 600 "$homes/control"
. "$root/scripts/demo-devices.sh"
lab_dev "$build/tools/devsim/devsim" --quiet --control "${demo_devices[@]}" \
    < "$homes/control" > /dev/null &
# Held open, so devsim's commands do not end when one writer closes it.
exec 3> "$homes/control"

xvfb_up 1920x1080 || exit 1

# shots NAME [extra environment...] -- [windowshots arguments...]: one run, a home of its own.
shots() {
    local home=$homes/$1
    shift
    mkdir -p -m 700 "$home"
    lab_ws env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" \
        DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb "$@"
}
status=0
shots plain SKELVO_DEVSIM_CONTROL="$homes/control" "$build/tools/windowshots/windowshots" "$out" || status=1
shots scaled QT_SCALE_FACTOR=2 "$build/tools/windowshots/windowshots" "$out" --scaled || status=1
exit $status
