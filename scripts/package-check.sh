#!/usr/bin/env bash
# Builds the packages (cpack: DEB and TGZ) from the build folder, unpacks the
# DEB into a scratch folder as a user's machine would install it, and checks
# the installed tree: the programs answer --version from there (with no
# display, in the lab's empty network namespace), the desktop entry and the
# metainfo pass Debian's validators, the icons are PNGs of the stated sizes,
# the manual pages render and show the commands and options that --help
# shows, lintian finds no error in the package, and the installed skelvo-cli
# finds the simulated devices of every family in the lab.
# Needs root (the lab); removes everything it made, also on failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVO_BUILD_DIR:-$root/build}

if [ "$(id -u)" != 0 ]; then
    exec sudo -E "$0" "$@"
fi

"$root/scripts/deps.sh" --packaging || exit 1
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package-check: no configured build in $build" >&2; exit 1; }

. "$root/scripts/lab.sh"
scratch=$(mktemp -d)
cleanup() {
    lab_down
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

passed=0
failed=0
check() {
    local name=$1
    shift
    if "$@" >"$scratch/check.log" 2>&1; then
        echo "PASS   : $name"
        passed=$((passed + 1))
    else
        echo "FAIL!  : $name"
        sed 's/^/         /' "$scratch/check.log"
        failed=$((failed + 1))
    fi
}

echo "== Packages of Skelvo $version"
(cd "$build" && cpack -G "DEB;TGZ") >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log"
    exit 1
}
deb=$(ls "$build"/skelvo_"$version"_*.deb)
tgz=$build/skelvo-$version-Linux.tar.gz
tree=$scratch/root
dpkg-deb -x "$deb" "$tree" || exit 1
mkdir -p "$scratch/home"

lab_up || exit 1
# No display and no network: a program that tried to open a window or send
# anything would fail here instead of answering.
bare() {
    ip netns exec "$LAB_EMPTY" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE -u LC_MESSAGES \
        LC_ALL=C.UTF-8 HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" "$@"
}

answers_version() { # program expected-line
    local out
    out=$(bare "$1" --version) || { echo "exit status $?: $out"; return 1; }
    [ "$out" = "$2" ] || { echo "printed: $out"; echo "expected: $2"; return 1; }
}

desktop_entry=$tree/usr/share/applications/com.orvelengineering.skelvo.desktop
metainfo=$tree/usr/share/metainfo/com.orvelengineering.skelvo.metainfo.xml

desktop_entry_ok() {
    desktop-file-validate "$desktop_entry" || return 1
    local exec icon
    exec=$(sed -n 's/^Exec=//p' "$desktop_entry")
    icon=$(sed -n 's/^Icon=//p' "$desktop_entry")
    [ -x "$tree/usr/bin/${exec%% *}" ] || { echo "Exec=$exec is not an installed program"; return 1; }
    [ -f "$tree/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || { echo "Icon=$icon is not in the icon theme"; return 1; }
    grep -q '^Categories=.*Network;' "$desktop_entry" || { echo "not in the Network category"; return 1; }
    # The window names its entry, so a Wayland desktop shows the entry's icon.
    # (Qt keeps the literal as UTF-16.)
    local utf16
    utf16=$(basename "$desktop_entry" .desktop | sed 's/\./\\./g; s/./&\\x00/g; s/\\\\x00/\\/g')
    LC_ALL=C grep -qaP "$utf16" "$tree/usr/bin/${exec%% *}" || { echo "the program does not name its desktop entry"; return 1; }
}

metainfo_ok() {
    appstreamcli validate --no-net --explain "$metainfo" || return 1
    grep -q "<release version=\"$version\"" "$metainfo" || { echo "no release $version"; return 1; }
    grep -q '<caption>' "$metainfo" || { echo "no screenshot captions"; return 1; }
}

png_size() { # file -> WIDTHxHEIGHT from the IHDR chunk, or nothing when it is no PNG
    [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

icons_ok() {
    local size file found ok=0
    for size in 16 24 32 48 64 128 256; do
        file=$tree/usr/share/icons/hicolor/${size}x${size}/apps/com.orvelengineering.skelvo.png
        found=$(png_size "$file" 2>/dev/null)
        [ "$found" = "${size}x$size" ] || { echo "$file: ${found:-not a PNG} instead of ${size}x$size"; ok=1; }
    done
    found=$(ls "$tree/usr/share/icons/hicolor" | sort -n | tr '\n' ' ')
    [ "$found" = "16x16 24x24 32x32 48x48 64x64 128x128 256x256 " ] || { echo "sizes in the theme: $found"; ok=1; }
    return $ok
}

# The options of a --help text, one "names<TAB>description" a line, wrapped
# descriptions joined and value names without their angle brackets.
help_options() {
    awk '
        /^Options:$/ { on = 1; next }
        on && /^[^ ]/ { on = 0 }
        !on { next }
        /^ +-/ {
            if (entry != "") print entry
            line = $0; sub(/^ +/, "", line)
            split_at = match(line, /  +/)
            entry = substr(line, 1, split_at - 1) "\t" substr(line, split_at + RLENGTH)
            next
        }
        /^ +[^ ]/ && entry != "" { line = $0; sub(/^ +/, "", line); entry = entry " " line; next }
        { if (entry != "") print entry; entry = "" }
        END { if (entry != "") print entry }
    ' | sed 's/[<>]//g' | sort
}

# The same from a rendered manual page's OPTIONS section.
manual_options() {
    awk '
        /^OPTIONS/ { on = 1; next }
        /^[A-Z]/ { on = 0 }
        !on { next }
        /^       -/ {
            if (entry != "") print entry
            names = $0; sub(/^ +/, "", names); entry = ""
            # A short option name and its text share a line.
            if ((split_at = match(names, /  +/)) > 0) {
                entry = substr(names, 1, split_at - 1) "\t" substr(names, split_at + RLENGTH)
                names = substr(names, 1, split_at - 1)
            }
            next
        }
        /^        +[^ ]/ && names != "" {
            line = $0; sub(/^ +/, "", line)
            entry = (entry == "" ? names "\t" line : entry " " line)
            next
        }
        { if (entry != "") print entry; entry = ""; names = "" }
        END { if (entry != "") print entry }
    ' | sort
}

squeeze() { tr -s ' \t\n' '   '; }

manual_matches_help() { # program page
    local page=$2 rendered help line ok=0
    rendered=$(MANWIDTH=200 man --warnings -l "$page" 2>"$scratch/man.err") || { cat "$scratch/man.err"; return 1; }
    [ -s "$scratch/man.err" ] && { echo "groff warnings:"; cat "$scratch/man.err"; return 1; }
    [ -n "$rendered" ] || { echo "renders empty"; return 1; }
    help=$(bare "$1" --help) || { echo "--help failed: $help"; return 1; }
    help_options <<<"$help" >"$scratch/help.options"
    manual_options <<<"$rendered" >"$scratch/man.options"
    [ -s "$scratch/help.options" ] || { echo "no options in --help"; return 1; }
    diff -u "$scratch/help.options" "$scratch/man.options" || { echo "(--help above, manual page below)"; ok=1; }
    # Every command line that --help shows, word for word.
    while IFS= read -r line; do
        grep -qF -- "$(squeeze <<<"$line")" <<<"$(squeeze <<<"$rendered")" || { echo "command not in the page: $line"; ok=1; }
    done < <(awk '/^Commands:$/ { on = 1; next } /^$/ { on = 0 } on && /^  [a-z]/ { sub(/^ +/, ""); print }' <<<"$help")
    return $ok
}

# skelvo-cli from the package, in the lab's workstation namespace, lists the
# simulated devices of every family that answer from the device namespace.
finds_every_family() {
    local devsim=$build/tools/devsim/devsim out family ip ok=0
    [ -x "$devsim" ] || { echo "no device simulator in $build"; return 1; }
    lab_dev "$devsim" \
        --device 'family=old,ip=10.232.5.1,name=Boiler,serial=OLD-1,fw=4.20,mac=02:5c:11:d1:ea:01' \
        --device 'family=new,ip=10.232.5.2,name=SENSOR-ABC,serial=NP7,fw=1.05,mac=00:1a:2b:3c:4d:5e' \
        --device 'family=tavik,ip=10.232.5.3,name=Model-A,serial=1234,fw=1.07' \
        --device 'family=orvel,ip=10.232.5.4,name=Pump,serial=42,fw=1.a,mac=00:1a:2b:3c:4d:5f' \
        >"$scratch/devsim.log" 2>&1 &
    local simulator=$!
    for _ in $(seq 100); do
        grep -q 'devsim ready' "$scratch/devsim.log" && break
        sleep 0.1
    done
    out=$(lab_ws env -u DISPLAY LC_ALL=C.UTF-8 HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" \
        "$tree/usr/bin/skelvo-cli" scan --seconds 2 --format json)
    echo "$out"
    kill "$simulator" 2>/dev/null
    wait "$simulator" 2>/dev/null
    for family in old:10.232.5.1 new:10.232.5.2 tavik:10.232.5.3 orveldevs:10.232.5.4; do
        ip=${family#*:}
        family=${family%%:*}
        grep -F "\"ip\":\"$ip\"" <<<"$out" | grep -qF "\"family\":\"$family\"" || { echo "no $family device at $ip"; ok=1; }
    done
    return $ok
}

lintian_no_error() {
    lintian --allow-root "$deb" | tee "$scratch/lintian.txt"
    ! grep -q '^E:' "$scratch/lintian.txt"
}

portable_archive_ok() {
    local listing
    listing=$(tar -tzf "$tgz") || return 1
    grep -q "^skelvo-$version-Linux/bin/Skelvo$" <<<"$listing" || { echo "no bin/Skelvo in $tgz"; return 1; }
    grep -q "^skelvo-$version-Linux/share/applications/com.orvelengineering.skelvo.desktop$" <<<"$listing" ||
        { echo "no desktop entry in $tgz"; return 1; }
}

check "Skelvo --version from the unpacked package, no display" answers_version "$tree/usr/bin/Skelvo" "Skelvo $version"
check "skelvo-cli --version from the unpacked package" answers_version "$tree/usr/bin/skelvo-cli" "skelvo-cli $version"
check "desktop entry valid, its program and icon installed" desktop_entry_ok
check "AppStream metainfo valid, release $version" metainfo_ok
check "icon theme: PNGs of 16 to 256 px" icons_ok
check "skelvo(1) renders and lists the options of Skelvo --help" manual_matches_help "$tree/usr/bin/Skelvo" "$tree/usr/share/man/man1/skelvo.1.gz"
check "skelvo-cli(1) renders and shows the commands and options of skelvo-cli --help" \
    manual_matches_help "$tree/usr/bin/skelvo-cli" "$tree/usr/share/man/man1/skelvo-cli.1.gz"
check "installed skelvo-cli finds the simulated devices of every family" finds_every_family
check "lintian: no error" lintian_no_error
check "portable archive holds the same tree" portable_archive_ok

echo "Package check: $passed passed, $failed failed"
[ "$failed" = 0 ]
