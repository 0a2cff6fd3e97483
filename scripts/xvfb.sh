# Sourced by the scripts that render windows: a private X server.
#   xvfb_up WIDTHxHEIGHT   starts Xvfb on the first free display from :77 and
#                          sets XVFB_DISPLAY (":77") once it takes clients
#   xvfb_down              stops it (safe to call when it was never started)
XVFB_DISPLAY=
xvfb_pid=

xvfb_up() {
    local number=77
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
        number=$((number + 1))
    done
    Xvfb ":$number" -screen 0 "${1}x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        if [ -e "/tmp/.X11-unix/X$number" ]; then
            XVFB_DISPLAY=:$number
            return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "Xvfb did not start on :$number" >&2
    return 1
}

xvfb_down() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    xvfb_pid=
    return 0
}
