#!/usr/bin/env bash
# Pictures of "Assign addresses…" for the docs: the preview with refused rows
# (a family without settings, boxes on one address), and the outcomes after
# the writes and the check, where the simulated boxes come back at their new
# addresses and a Tavik device waits for its restart. As
# screenshot-window.sh: a private network lab, a private X server,
# everything removed however the script ends. Needs root.
# Usage: screenshot-assign.sh [output folder]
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
home=$(mktemp -d /tmp/skelvo-shots.XXXXXX)
cleanup() {
    xvfb_down
    lab_down
    rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
lab_up || exit 1
lab_name_workstation_interface eth0 || exit 1
# The boxes answer from inside the workstation's network and move within it.
for address in 10.231.0.51 10.231.0.52 10.231.0.60 10.231.0.61 10.231.0.62 10.231.0.41 10.231.0.21; do
    ip -n "$LAB_DEV" addr add "$address/32" dev lo || exit 1
done
for address in $(seq 2 20); do
    ip -n "$LAB_DEV" addr add "10.231.0.$address/32" dev lo || exit 1
done

mkfifo -m 600 "$home/control"
lab_dev "$build/tools/devsim/devsim" --quiet --control \
    --device 'family=orvel,ip=10.231.0.51,name=Pump%20station%20north,serial=42,fw=1.a,mac=70:b3:d5:01:02:03' \
    --device 'family=orvel,ip=10.231.0.52,name=Valve%20bank,serial=43,fw=1.c,mac=70:b3:d5:01:02:04' \
    --device 'family=orvel,ip=10.231.0.60,name=Dosing%20pump,serial=44,fw=1.c,mac=70:b3:d5:01:02:05' \
    --device 'family=orvel,ip=10.231.0.60,name=Dosing%20pump,serial=45,fw=1.c,mac=70:b3:d5:01:02:06,shared=yes' \
    --device 'family=tavik,ip=10.231.0.41,name=Tavik-TX4,serial=TX41007,fw=1.07' \
    --device 'family=old,ip=10.231.0.21,name=Boiler%20room,serial=OLD-0042,fw=4.20,mac=00:20:4a:12:0b:7c' \
    < "$home/control" > /dev/null &
exec 3> "$home/control"

xvfb_up 1920x1080 || exit 1
mkdir -p -m 700 "$home/run"
lab_ws env HOME="$home/run" XDG_DATA_HOME="$home/run/data" XDG_CONFIG_HOME="$home/run/config" XDG_RUNTIME_DIR="$home/run" \
    DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb SKELVO_DEVSIM_CONTROL="$home/control" \
    "$build/tools/windowshots/windowshots" "$out" --assign
