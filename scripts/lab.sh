# The network lab: an isolated workstation namespace (where tests and the
# program run) and a device namespace (where simulated devices answer), joined
# by a veth pair that is created inside the namespaces and never touches the
# machine's own network. Source this file, then call lab_up and lab_down.
#
#   workstation  10.231.0.1/24 (optionally 10.231.0.3/24)  --veth--  10.231.0.254/24  device
#   device range 10.232.0.0/19 is local to the device namespace and routed from
#   the workstation through 10.231.0.254, so one simulator answers from up to
#   8190 addresses.
#   device range inside the workstation's network 10.231.0.128/26 is local to
#   the device namespace too and reached on the link itself, so devices can be
#   moved into the workstation's own network and answer there.
#
# A third namespace holds nothing but a loopback, for "no usable interface".

LAB_WS_ADDR=10.231.0.1
LAB_WS_ADDR2=10.231.0.3
LAB_DEV_ADDR=10.231.0.254
LAB_DEVICE_RANGE=10.232.0.0/19
LAB_INSIDE_RANGE=10.231.0.128/26

lab_up() {
    if [ "$(id -u)" != 0 ]; then
        echo "lab: network namespaces need root (run with sudo)" >&2
        return 1
    fi
    LAB_ID=$(printf '%x%04x' $(($$ % 4096)) $((RANDOM % 65536)))
    while [[ " ${LAB_IDS:-} " == *" $LAB_ID "* ]]; do
        LAB_ID=$(printf '%x%04x' $(($$ % 4096)) $((RANDOM % 65536)))
    done
    LAB_WS=skelvo-ws-$LAB_ID
    LAB_DEV=skelvo-dev-$LAB_ID
    LAB_EMPTY=skelvo-empty-$LAB_ID
    LAB_WS_IF=skw$LAB_ID
    LAB_DEV_IF=skd$LAB_ID
    LAB_UP=1
    LAB_IDS="${LAB_IDS:-} $LAB_ID"

    ip netns add "$LAB_WS" &&
    ip netns add "$LAB_DEV" &&
    ip netns add "$LAB_EMPTY" &&
    ip -n "$LAB_WS" link add "$LAB_WS_IF" type veth peer name "$LAB_DEV_IF" netns "$LAB_DEV" &&
    ip -n "$LAB_WS" addr add "$LAB_WS_ADDR/24" dev "$LAB_WS_IF" &&
    ip -n "$LAB_DEV" addr add "$LAB_DEV_ADDR/24" dev "$LAB_DEV_IF" &&
    ip -n "$LAB_WS" link set lo up &&
    ip -n "$LAB_DEV" link set lo up &&
    ip -n "$LAB_EMPTY" link set lo up &&
    ip -n "$LAB_WS" link set "$LAB_WS_IF" up &&
    ip -n "$LAB_DEV" link set "$LAB_DEV_IF" up &&
    ip -n "$LAB_DEV" route add local "$LAB_DEVICE_RANGE" dev lo &&
    ip -n "$LAB_DEV" route add local "$LAB_INSIDE_RANGE" dev lo &&
    ip -n "$LAB_WS" route add "$LAB_DEVICE_RANGE" via "$LAB_DEV_ADDR" || {
        echo "lab: could not build the network lab" >&2
        lab_down
        return 1
    }

    # Carrier reaches both ends of a new veth pair a moment after "up".
    local i
    for i in $(seq 100); do
        ip -n "$LAB_WS" -br link show "$LAB_WS_IF" | grep -q ' UP ' &&
        ip -n "$LAB_DEV" -br link show "$LAB_DEV_IF" | grep -q ' UP ' && break
        sleep 0.05
    done

    export SKELVO_LAB_WS=$LAB_WS SKELVO_LAB_DEV=$LAB_DEV SKELVO_LAB_EMPTY=$LAB_EMPTY
    export SKELVO_LAB_WS_IF=$LAB_WS_IF SKELVO_LAB_DEV_IF=$LAB_DEV_IF
    export SKELVO_LAB_WS_ADDR=$LAB_WS_ADDR SKELVO_LAB_WS_ADDR2=$LAB_WS_ADDR2
    export SKELVO_LAB_DEV_ADDR=$LAB_DEV_ADDR SKELVO_LAB_DEVICE_RANGE=$LAB_DEVICE_RANGE
    export SKELVO_LAB_INSIDE_RANGE=$LAB_INSIDE_RANGE
}

# Gives the workstation its second address, so every socket-per-address path
# is exercised twice.
lab_add_second_address() {
    ip -n "$LAB_WS" addr add "$LAB_WS_ADDR2/24" dev "$LAB_WS_IF"
}

# A second network: a link from the workstation (interface ${1:-skv$LAB_ID},
# 10.236.0.1/24) to a second device namespace (10.236.0.254/24), where a
# simulator of its own answers; for choosing which networks are searched.
LAB_WS2_ADDR=10.236.0.1
LAB_DEV2_ADDR=10.236.0.254
lab_add_second_link() {
    LAB_DEV2=skelvo-dev2-$LAB_ID
    LAB_WS2_IF=${1:-skv$LAB_ID}
    ip netns add "$LAB_DEV2" &&
    ip -n "$LAB_WS" link add "$LAB_WS2_IF" type veth peer name "skc$LAB_ID" netns "$LAB_DEV2" &&
    ip -n "$LAB_WS" addr add "$LAB_WS2_ADDR/24" dev "$LAB_WS2_IF" &&
    ip -n "$LAB_DEV2" addr add "$LAB_DEV2_ADDR/24" dev "skc$LAB_ID" &&
    ip -n "$LAB_DEV2" link set lo up &&
    ip -n "$LAB_WS" link set "$LAB_WS2_IF" up &&
    ip -n "$LAB_DEV2" link set "skc$LAB_ID" up || return 1
    local i
    for i in $(seq 100); do
        ip -n "$LAB_WS" -br link show "$LAB_WS2_IF" | grep -q ' UP ' && break
        sleep 0.05
    done
}
lab_dev2() { ip netns exec "$LAB_DEV2" "$@"; }

# Gives the workstation's first interface a name a person would see, such as
# eth0, for pictures; its address and route come back with it.
lab_name_workstation_interface() {
    ip -n "$LAB_WS" link set "$LAB_WS_IF" down &&
    ip -n "$LAB_WS" link set "$LAB_WS_IF" name "$1" &&
    ip -n "$LAB_WS" link set "$1" up &&
    LAB_WS_IF=$1 &&
    ip -n "$LAB_WS" route replace "$LAB_DEVICE_RANGE" via "$LAB_DEV_ADDR" || return 1
    local i
    for i in $(seq 100); do
        ip -n "$LAB_WS" -br link show "$LAB_WS_IF" | grep -q ' UP ' && break
        sleep 0.05
    done
}

# Writes the current lab's description, as the tests read it, to a file that
# a shell sources; lab_up again then makes another lab beside it.
lab_describe() {
    local name
    for name in SKELVO_LAB_WS SKELVO_LAB_DEV SKELVO_LAB_EMPTY SKELVO_LAB_WS_IF SKELVO_LAB_DEV_IF \
        SKELVO_LAB_WS_ADDR SKELVO_LAB_WS_ADDR2 SKELVO_LAB_DEV_ADDR SKELVO_LAB_DEVICE_RANGE SKELVO_LAB_INSIDE_RANGE; do
        echo "export $name=${!name}"
    done >"$1"
}

# Removes every lab that lab_up made.
lab_down() {
    [ "${LAB_UP:-}" = 1 ] || return 0
    local ns pids id
    local signal
    local all=
    # With a test's routed network (router and far namespaces), if it died
    # with one.
    for id in ${LAB_IDS:-$LAB_ID}; do
        all="$all skelvo-ws-$id skelvo-dev-$id skelvo-empty-$id skelvo-rt-$id skelvo-far-$id skelvo-dev2-$id"
    done
    for signal in TERM KILL; do
        for ns in $all; do
            pids=$(ip netns pids "$ns" 2>/dev/null)
            [ -n "$pids" ] && kill -s $signal $pids 2>/dev/null
        done
        [ $signal = TERM ] && sleep 0.5
    done
    for ns in $all; do
        ip netns del "$ns" 2>/dev/null
    done
    LAB_UP=0
    LAB_IDS=
    return 0
}

lab_ws() { ip netns exec "$LAB_WS" "$@"; }
lab_dev() { ip netns exec "$LAB_DEV" "$@"; }
