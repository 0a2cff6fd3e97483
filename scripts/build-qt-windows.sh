#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (Core, Gui, Widgets, Network, Test) with
# MinGW-w64 from Debian's qt6-base source of the host's Qt version, and
# installs it into a cache folder outside the clone:
#   ${SKELVO_QT_CACHE:-/var/cache/skelvo}/qt-windows-<version>-<hash>
# where the hash covers the configure options and the toolchain file. A
# finished build (its stamp file is written last) is reused. Prints the
# folder as the last line of its output.
# Needs root the first time (apt-get). The host's Qt tools (moc, rcc, uic)
# build it, so the host Qt and the source must be the same version.
set -euo pipefail
unset SKELVO_QT_WINDOWS
root=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
cache=${SKELVO_QT_CACHE:-/var/cache/skelvo}
jobs=${SKELVO_QT_JOBS:-$(nproc)}

version=$(dpkg-query -W -f '${Version}' qt6-base-dev)   # e.g. 6.4.2+dfsg-10
upstream=${version%%+*}
upstream=${upstream%%-*}

options=(
    -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32-
    -release -shared -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu -no-openssl -no-fontconfig -no-glib
    -no-feature-sql -no-feature-printsupport -no-feature-concurrent
    -no-feature-xml -no-feature-tabletevent -no-feature-direct2d
    -no-feature-testlib_selfcover
    # Qt 6.4's Windows platform plugin asks for the DirectWrite 3 font
    # database that Gui builds only with Direct2D: without this it fails to
    # link.
    -no-feature-directwrite3
    -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre
    -qt-doubleconversion
)
key=$( { printf '%s\n' "$version" "${options[@]}"; cat "$toolchain"; } | sha256sum | cut -c1-12)
prefix=$cache/qt-windows-$upstream-$key
if [ -f "$prefix/.skelvo-complete" ]; then
    echo "$prefix"
    exit 0
fi

for tool in x86_64-w64-mingw32-g++-posix dpkg-source; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/deps.sh --windows)" >&2; exit 1; }
done

work=$cache/work-qt-windows-$upstream-$key
mkdir -p "$work"
cd "$work"

# The source of exactly the host's version, from the machine's own mirror.
if [ ! -d src ]; then
    if ! apt-get source --print-uris "qt6-base=$version" >/dev/null 2>&1; then
        # deb-src twins of the machine's own deb entries: same mirror, suites
        # and components.
        for f in /etc/apt/sources.list.d/*.sources; do
            case $f in *skelvo-deb-src*) continue ;; esac
            sed -e '/^#/d' -e 's/^Types:.*/Types: deb-src/' "$f"
            echo
        done > /etc/apt/sources.list.d/skelvo-deb-src.sources
        if [ -f /etc/apt/sources.list ]; then
            sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/skelvo-deb-src.list
        fi
        apt-get update -qq
    fi
    rm -rf download && mkdir download
    (cd download && apt-get source -qq "qt6-base=$version")
    mv "$(find download -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*')" src
    rm -rf download
fi

# A build that was stopped goes on where it stopped (the folder's name holds
# the options).
if [ ! -f build/build.ninja ]; then
    echo "== configuring Qt $upstream for Windows into $prefix"
    rm -rf build && mkdir build
    (cd build && "$work/src/configure" -prefix "$prefix" "${options[@]}" -- \
        -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
fi
cd build
echo "== building with $jobs jobs"
cmake --build . --parallel "$jobs"
rm -rf "$prefix"
cmake --install .
touch "$prefix/.skelvo-complete"
cd /
rm -rf "$work"
echo "$prefix"
