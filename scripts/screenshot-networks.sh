#!/usr/bin/env bash
# Pictures of which networks are searched, for the docs: the status line
# after a search and the Networks… choice, on a workstation with two
# networks (eth0 and wlan0, as a person would see them) in a private network
# lab against simulated devices, on a private X server; everything is
# removed again however the script ends. Needs root for the lab.
# Usage: screenshot-networks.sh [output folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVO_BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$root/docs/screenshots}")

if [ "$(id -u)" != 0 ]; then
    exec sudo -E "$0" "$@"
fi

"$root/scripts/deps.sh" || exit 1
cmake -S "$root" -B "$build" -G Ninja >/dev/null || exit 1
cmake --build "$build" --target networkshots devsim || exit 1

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
lab_add_second_link wlan0 || exit 1

lab_dev "$build/tools/devsim/devsim" --quiet \
    --device 'family=tavik,ip=10.231.0.151,name=Tavik-TX4,serial=TX41007,fw=1.07' \
    --device 'family=orvel,ip=10.231.0.161,name=Pump%20station%20north,serial=42,fw=1.a,mac=70:b3:d5:01:02:03' \
    > /dev/null &
lab_dev2 "$build/tools/devsim/devsim" --quiet \
    --device 'family=new,ip=10.236.0.254,name=SENSOR-T1,serial=NP0815,fw=2.05,mac=00:1a:2b:3c:4d:5e' \
    > /dev/null &

xvfb_up 1920x1080 || exit 1
chmod 700 "$home"
lab_ws env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" \
    DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb "$build/tools/networkshots/networkshots" "$out"
