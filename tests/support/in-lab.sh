#!/bin/sh
# Runs a lab test inside the lab ctest handed it: CTEST_RESOURCE_GROUP_0_LAB
# names it ("id:lab2,slots:1"), and $SKELVO_LABS/<id>.env describes it
# (scripts/suite.sh writes both). Without a lab from ctest it runs where it
# is, as inside a lab made by hand.
#   tests/support/in-lab.sh TEST [ARGUMENTS...]
lab=${CTEST_RESOURCE_GROUP_0_LAB:-}
if [ -z "$lab" ]; then
    exec "$@"
fi
id=${lab#id:}
id=${id%%,*}
description=${SKELVO_LABS:-}/$id.env
if [ -z "${SKELVO_LABS:-}" ] || [ ! -f "$description" ]; then
    echo "in-lab: ctest handed lab \"$id\", but $description does not describe it" >&2
    exit 1
fi
. "$description"
exec ip netns exec "$SKELVO_LAB_WS" "$@"
