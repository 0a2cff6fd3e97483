#!/usr/bin/env bash
# Builds Skelvo and shows it finding simulated devices of every family inside
# a private network lab: the simulator answers in the device namespace, Skelvo
# runs in the workstation namespace. With a display, Skelvo opens on it and
# the demo ends when you close the window; without one, it runs under Xvfb and
# saves a screenshot of the main window (default docs/screenshots/main-window.png).
# SKELVO_DEMO_LANGUAGE=de shows it in German.
# Needs root for the network lab; removes everything it made.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
shot=${1:-$root/docs/screenshots/main-window.png}

if [ "$(id -u)" != 0 ]; then
    exec sudo -E "$0" "$@"
fi

"$root/scripts/deps.sh" --pictures || exit 1
"$root/scripts/build.sh" || exit 1

. "$root/scripts/lab.sh"
. "$root/scripts/xvfb.sh"
cleanup() {
    xvfb_down
    lab_down
}
trap cleanup EXIT
trap 'exit 130' INT TERM
lab_up || exit 1
# The status line names the interface searched: a name as a workstation has.
lab_name_workstation_interface eth0 || exit 1

. "$root/scripts/demo-devices.sh"
lab_dev "$build/tools/devsim/devsim" "${demo_devices[@]}" > /dev/null &

home=$build/demo-home
# Each demo is a first run: no layout saved by the one before.
rm -rf "$home"
mkdir -p "$home"
# ip netns exec and env exec into Skelvo, so a background job's pid is Skelvo's.
run_skelvo() {
    exec ip netns exec "$LAB_WS" env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        DISPLAY="$1" ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"} \
        ${SKELVO_DEMO_LANGUAGE:+LANGUAGE="$SKELVO_DEMO_LANGUAGE" LANG="$SKELVO_DEMO_LANGUAGE.UTF-8"} "$build/app/Skelvo"
}

if [ -n "${DISPLAY:-}" ] && [ -z "${SKELVO_DEMO_HEADLESS:-}" ]; then
    echo "Skelvo is searching the lab's simulated devices; close its window to end the demo."
    (run_skelvo "$DISPLAY")
    exit 0
fi

xvfb_up 1024x768 || exit 1
display=$XVFB_DISPLAY
(run_skelvo "$display") &
app=$!
# The picture after the first search (8 s): the columns fit what it found.
sleep 10
mkdir -p "$(dirname "$shot")"
window=$(DISPLAY=$display xwininfo -root -tree | awk '/"Skelvo ver\. [0-9.]+"/ {print $1; exit}')
if [ -n "$window" ] && DISPLAY=$display import -window "$window" "$shot"; then
    echo "Screenshot of the main window: $shot"
else
    echo "Could not take the screenshot" >&2
fi
kill -TERM "$app" 2>/dev/null
wait "$app"
