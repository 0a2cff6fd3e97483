#!/usr/bin/env bash
# Pictures of commissioning for the docs: a batch of boxes on one factory
# address beside boxes alone on theirs, and the box that refuses the OrvelDevs
# setup there. As screenshot-window.sh: a private network lab, a private X
# server, everything removed however the script ends. Needs root.
# Usage: screenshot-conflicts.sh [output folder]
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
# The status line names the interface searched: a name as a workstation has.
lab_name_workstation_interface eth0 || exit 1

lab_dev "$build/tools/devsim/devsim" --quiet \
    --device 'family=orvel,ip=10.231.0.170,name=Pump%20station,serial=1,fw=1.a,mac=70:b3:d5:01:02:01' \
    --device 'family=orvel,ip=10.231.0.170,name=Pump%20station,serial=2,fw=1.a,mac=70:b3:d5:01:02:02,shared=yes' \
    --device 'family=orvel,ip=10.231.0.170,name=Pump%20station,serial=3,fw=1.a,mac=70:b3:d5:01:02:03,shared=yes' \
    --device 'family=tavik,ip=10.231.0.170,name=Tavik-TX4,serial=TX41007,fw=1.07' \
    --device 'family=old,ip=10.231.0.131,name=Boiler%20room,serial=OLD-0042,fw=4.20,mac=00:20:4a:12:0b:7c' \
    --device 'family=new,ip=10.231.0.141,name=SENSOR-T1,serial=NP0815,fw=2.05,mac=00:1a:2b:3c:4d:5e' \
    --device 'family=tavik,ip=10.232.0.41,name=Tavik-TX8,serial=TX81002,fw=1.12' \
    > /dev/null &

xvfb_up 1920x1080 || exit 1
mkdir -p -m 700 "$home"
lab_ws env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" \
    DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb "$build/tools/windowshots/windowshots" "$out" --conflicts
