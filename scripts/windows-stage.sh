#!/usr/bin/env bash
# The test command's Windows stage: Skelvo cross-built for 64-bit Windows and
# run under Wine inside a network lab of its own.
#   1. Qt for Windows from the cache, or built first (scripts/build-qt-windows.sh);
#   2. the "windows" preset (build-windows/), which must build without a warning;
#   3. the programs deployed beside their DLLs and plugins (cmake --install),
#      the ZIP and the NSIS installer (cpack), and the executables read as
#      Windows reads them (scripts/pe-check.py);
#   4. in the lab, with Wine prefixes made by this run whose wineservers run
#      inside the lab's namespaces, on a private X server:
#      - the Windows unit and ui tests (ctest --preset windows);
#      - skelvo-cli's end-to-end tests (tests/cli) against skelvo-cli.exe;
#      - Skelvo.exe against simulated devices of every family: its log in the
#        roaming AppData folder, with CRLF line ends, settings.ini on close,
#        and a picture of the window (build-windows/windows-window.png);
#      - the NSIS installer, silently: the installed programs run, the silent
#        uninstaller removes programs, Start-menu entries and the uninstall key;
#        an installer stamped with a lower version upgraded in place;
#      - the MSI: its tables (msiinfo); installed silently over one stamped
#        with a lower version, the installed skelvo-cli.exe scanning, the lower
#        one refused, the removal leaving the user's AppData files;
#      - for both, the firewall rules each adds and removes, recorded by a
#        stand-in netsh.exe (tests/windows/netsh-standin.c).
# Needs root (the lab); ends every wineserver it started and removes the lab,
# also on failure. SKELVO_WINDOWS=0 makes scripts/test.sh skip it.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-windows
linux_build=${SKELVO_BUILD_DIR:-$root/build}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

if [ "$(id -u)" != 0 ]; then
    exec sudo -E "$0" "$@"
fi

took() { printf '%d min %02d s' $((SECONDS / 60)) $((SECONDS % 60)); }
SECONDS=0
"$root/scripts/deps.sh" --packaging --windows || exit 1
cd "$root" || exit 1

# 1. Qt for Windows.
mkdir -p "$build"
echo "== windows: Qt for Windows (built once into a cache; log in $build/qt-windows.log)"
"$root/scripts/build-qt-windows.sh" >"$build/qt-windows.log" 2>&1 || {
    tail -n 40 "$build/qt-windows.log"
    exit 1
}
SKELVO_QT_WINDOWS=$(tail -n 1 "$build/qt-windows.log")
export SKELVO_QT_WINDOWS
echo "== windows: Qt in $SKELVO_QT_WINDOWS after $(took)"

# 2. The cross build; tst_cli and the simulator from the Linux build.
cmake --preset windows >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build --preset windows >"$build/build.log" 2>&1
built=$?
if [ $built != 0 ] || grep -q 'warning' "$build/build.log"; then
    grep -B2 -A6 'warning\|error' "$build/build.log" | head -n 80
    echo "== windows: the build failed or warned (all of it in $build/build.log)"
    exit 1
fi
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    cmake --preset default >/dev/null || exit 1
fi
cmake --build "$linux_build" --target tst_cli devsim >"$build/linux-build.log" 2>&1 || {
    tail -n 40 "$build/linux-build.log"
    exit 1
}
echo "== windows: built after $(took)"

# 3. Deployed, packed, looked into.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deploy=$build/deploy
rm -rf "$deploy" "$build"/skelvo-*-win64.*
cmake --install "$build" --prefix "$deploy" --strip >"$build/install.log" 2>&1 || { cat "$build/install.log"; exit 1; }
(cd "$build" && cpack -G "ZIP;NSIS") >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log"; exit 1; }
installer=$build/skelvo-$version-win64.exe
msi=$build/skelvo-$version-win64.msi
[ -f "$installer" ] && [ -f "$build/skelvo-$version-win64.zip" ] && [ -f "$msi" ] || { cat "$build/cpack.log"; exit 1; }
echo "== windows: deployed and packed after $(took)"

# SKELVO_WINDOWS_CHECKS="window installer" runs only those of the checks
# in the lab (tests, cli, window, installer, msi); all of them by default.
wanted() { [ -z "${SKELVO_WINDOWS_CHECKS:-}" ] || [[ " $SKELVO_WINDOWS_CHECKS " == *" $1 "* ]]; }

status=0
passed=0
failed=0
scratch=$(mktemp -d /tmp/skelvo-windows.XXXXXX)

# Both installers stamped with a lower version, of the same tree and one file
# more that an upgrade must take away; and the stand-in netsh.exe.
lower_version=0.0.1
# The tree the installers were made of (cpack strips again: the executables'
# time stamps differ from the deployed ones).
packed=$build/_CPack_Packages/win64/NSIS/skelvo-$version-win64
if wanted installer || wanted msi; then
    mkdir -p "$scratch/lower-only"
    echo "only in $lower_version" >"$scratch/lower-only/skelvo-$lower_version-only.txt"
    [ "$(printf '%s\n' "$lower_version" "$version" | sort -V | head -n 1)" = "$lower_version" ] &&
        [ "$lower_version" != "$version" ] || { echo "== windows: $version is not above $lower_version"; exit 1; }
    # zlib: half the time of LZMA, for an installer that only this run uses.
    (cd "$build" && cpack -G NSIS -B "$scratch/lower" -D CPACK_PACKAGE_VERSION=$lower_version -D CPACK_NSIS_COMPRESSOR=zlib \
        -D "CPACK_NSIS_PACKAGE_NAME=Skelvo $lower_version" -D "CPACK_NSIS_DISPLAY_NAME=Skelvo $lower_version" \
        -D CPACK_PACKAGE_FILE_NAME=skelvo-$lower_version-win64 \
        -D "CPACK_INSTALLED_DIRECTORIES=$scratch/lower-only;bin") >"$build/cpack-lower.log" 2>&1 || {
        cat "$build/cpack-lower.log"
        exit 1
    }
    lower_installer=$scratch/lower/skelvo-$lower_version-win64.exe
    lower_msi=$scratch/lower/skelvo-$lower_version-win64.msi
    [ -f "$lower_installer" ] && [ -f "$lower_msi" ] || { cat "$build/cpack-lower.log"; exit 1; }
    x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -Werror -o "$scratch/netsh.exe" "$root/tests/windows/netsh-standin.c" ||
        exit 1
    echo "== windows: installers stamped $lower_version, stand-in netsh.exe after $(took)"
fi
check() {
    local name=$1
    shift
    if "$@" >"$scratch/check.log" 2>&1; then
        echo "PASS   : $name"
        passed=$((passed + 1))
    else
        echo "FAIL!  : $name"
        grep -A3 'FAIL!' "$scratch/check.log" | sed 's/^/         /'
        sed 's/^/         /' "$scratch/check.log" | tail -n 30
        failed=$((failed + 1))
        cp "$scratch/check.log" "$build/check-$failed.log"
        status=1
    fi
}
check "Skelvo.exe and skelvo-cli.exe: subsystems, IDI_ICON, asInvoker manifest, version $version, DLLs shipped" \
    /usr/bin/python3 "$root/scripts/pe-check.py" "$version" "$deploy/bin"

# The MSI's tables as Windows Installer reads them.
upgrade_code="{5C3B6E0A-2F4D-4B8E-9A71-0D6E3F2A8B14}"  # fixed for good: upgrades find older versions by it
msi_property() { msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2\t//p"; }
msi_tables_check() {
    local summary
    summary=$(msiinfo suminfo "$msi") || return 1
    echo "$summary"
    echo "$summary" | grep -qx "Subject: Skelvo $version" || { echo "summary: no subject Skelvo $version"; return 1; }
    echo "$summary" | grep -qx "Author: Orvel Engineering" || { echo "summary: no author"; return 1; }
    echo "$summary" | grep -qx "Template: x64;1033" || { echo "summary: not a 64-bit package"; return 1; }
    local name value
    while read -r name value; do
        [ "$(msi_property "$msi" "$name")" = "$value" ] ||
            { echo "Property $name: '$(msi_property "$msi" "$name")', expected '$value'"; return 1; }
    done <<PROPERTIES
ProductName Skelvo
ProductVersion $version
Manufacturer Orvel Engineering
UpgradeCode $upgrade_code
ALLUSERS 1
ARPPRODUCTICON Skelvo.ico
PROPERTIES
    # A downgrade stops with a message; ADDTOPATH=1 appends bin\ to the
    # system PATH, taken away on removal ("-").
    msiinfo export "$msi" LaunchCondition | tr -d '\r' |
        grep -qx $'NOT WIX_DOWNGRADE_DETECTED\tA newer version of Skelvo is already installed. Remove it first to install this one.' ||
        { echo "no refusal of a downgrade"; return 1; }
    msiinfo export "$msi" Environment | tr -d '\r' | grep -qx $'SkelvoBinOnPath\t=-\*PATH\t\[~\];\[INSTALLDIR\]bin\tSystemPath' ||
        { echo "no PATH entry"; return 1; }
    msiinfo export "$msi" Component | tr -d '\r' | grep -q $'^SystemPath\t.*\tADDTOPATH = 1\t' ||
        { echo "the PATH entry is not conditional on ADDTOPATH"; return 1; }
    if wanted installer || wanted msi; then
        [ "$(msi_property "$lower_msi" UpgradeCode)" = "$upgrade_code" ] || { echo "the lower MSI has another UpgradeCode"; return 1; }
        [ "$(msi_property "$lower_msi" ProductCode)" != "$(msi_property "$msi" ProductCode)" ] ||
            { echo "two versions with one ProductCode"; return 1; }
    fi
    # Every deployed file is in the package.
    local files
    files=$(find "$deploy" -type f | wc -l)
    [ "$(msiinfo export "$msi" File | tail -n +4 | grep -c '')" = "$files" ] || { echo "not the $files files of the tree"; return 1; }
}
check "the MSI: summary information, ProductName, ProductVersion, Manufacturer, UpgradeCode, the downgrade's refusal, the PATH entry, all the files" msi_tables_check

# 4. The lab, the X server and the Wine prefixes.
. "$root/scripts/lab.sh"
. "$root/scripts/xvfb.sh"
prefix=$scratch/prefix            # wineserver in the workstation namespace
empty_prefix=$scratch/prefix-empty  # wineserver in the empty namespace
cleanup() {
    local p
    for p in "$prefix" "$empty_prefix"; do
        [ -d "$p" ] && WINEPREFIX=$p "$wineserver" -k 2>/dev/null
    done
    [ -n "${devsim_pid:-}" ] && kill "$devsim_pid" 2>/dev/null
    xvfb_down
    lab_down
    # What the Windows programs printed, for a failed check.
    [ -f "$scratch/programs.log" ] && cp "$scratch/programs.log" "$build/programs.log"
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
lab_up || exit 1
xvfb_up 1280x800 || exit 1
export DISPLAY=$XVFB_DISPLAY
# netsh.exe=n: the stand-in netsh.exe in system32, not Wine's own.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;netsh.exe=n" WINEPREFIX=$prefix
echo "== windows: lab $LAB_ID, display $DISPLAY"

# Each prefix's wineserver (which owns every socket a Windows program opens)
# and its first programs start inside the namespace the prefix serves.
boot_prefix() {
    local p=$1 ns=$2 status
    mkdir -p "$p"
    : >"$p.boot.log"
    WINEPREFIX=$p ip netns exec "$ns" "$wineserver" -p >>"$p.boot.log" 2>&1 || { status=$?; echo "wineserver -p: status $status" >>"$p.boot.log"; return 1; }
    WINEPREFIX=$p ip netns exec "$ns" "$wine" wineboot -i >>"$p.boot.log" 2>&1 || { status=$?; echo "wineboot -i: status $status" >>"$p.boot.log"; return 1; }
    unmanaged_windows "$p" "$ns" || { status=$?; echo "reg add Managed: status $status" >>"$p.boot.log"; return 1; }
    wake_prefix "$p" "$ns" || { status=$?; echo "skelvo-cli.exe --version: status $status" >>"$p.boot.log"; return 1; }
}
# Xvfb runs no window manager, and Wine waits up to two seconds for one at
# every window it shows or hides: the ui tests took minutes for that alone.
# With Managed=N Wine places every window itself and does not wait.
unmanaged_windows() {
    WINEPREFIX=$1 ip netns exec "$2" "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$1.boot.log" 2>&1
}
# A prefix's first program waits for Wine's desktop and services and loads
# Qt's DLLs from disk: done here, not inside a timed test.
wake_prefix() {
    WINEPREFIX=$1 ip netns exec "$2" "$root/scripts/wine-run.sh" "$deploy/bin/skelvo-cli.exe" --version >>"$1.boot.log" 2>&1
}
# A first boot on a busy machine has once failed without a trace: a second
# try from an empty prefix, the first one's log kept in front.
boot_prefix_again() {
    boot_prefix "$@" && return 0
    local p=$1 ns=$2
    WINEPREFIX=$p ip netns exec "$ns" "$wineserver" -k 2>/dev/null
    WINEPREFIX=$p ip netns exec "$ns" "$wineserver" -w 2>/dev/null
    mv "$p.boot.log" "$p.first-boot.log"
    rm -rf "$p"
    boot_prefix "$@"
    local status=$?
    if [ $status = 0 ]; then
        echo "== windows: $(basename "$p") booted on the second try; the first said:"
        tail -n 20 "$p.first-boot.log"
    fi
    { echo "-- first boot:"; cat "$p.first-boot.log"; echo "-- second boot:"; cat "$p.boot.log"; } >"$p.both.log"
    mv "$p.both.log" "$p.boot.log"
    return $status
}
boot_prefix_again "$prefix" "$LAB_WS" & boot_ws=$!
boot_prefix_again "$empty_prefix" "$LAB_EMPTY" & boot_empty=$!
boot_failed() {
    local p
    echo "== windows: Wine prefixes could not be made"
    for p in "$prefix" "$empty_prefix"; do
        echo "-- $(basename "$p").boot.log (last lines):"
        tail -n 20 "$p.boot.log" 2>/dev/null
    done
    exit 1
}
ws_booted=0 empty_booted=0
wait $boot_ws && ws_booted=1
wait $boot_empty && empty_booted=1
[ $ws_booted = 1 ] && [ $empty_booted = 1 ] || boot_failed
# The stand-in netsh.exe: what the installers ask of the firewall is recorded
# in C:\netsh-calls.txt.
netsh_log=$prefix/drive_c/netsh-calls.txt
[ -f "$scratch/netsh.exe" ] && cp "$scratch/netsh.exe" "$prefix/drive_c/windows/system32/netsh.exe"
user_dir=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
appdata="$user_dir/AppData/Roaming/Orvel Engineering/Skelvo"
echo "== windows: Wine prefixes ready after $(took)"

# The unit and ui tests, and the Windows program tests, one at a time.
wanted tests && {
lab_ws ctest --preset windows --output-on-failure >"$scratch/ctest.log" 2>&1 &
wait $!
ctest_status=$?
sed -n '/tests passed/,$p;/Test *#/p' "$scratch/ctest.log"
if [ $ctest_status != 0 ]; then
    sed -n '/Output from these tests/,$p;/FAIL!/p' "$scratch/ctest.log" | head -n 80
    cp "$scratch/ctest.log" "$build/ctest.log"
    echo "FAIL!  : Windows unit, ui and program tests (all output in $build/ctest.log)"
    failed=$((failed + 1))
    status=1
else
    echo "PASS   : Windows unit, ui and program tests"
    passed=$((passed + 1))
fi
}

# skelvo-cli's end-to-end tests against skelvo-cli.exe. In the empty
# namespace it runs in the prefix whose wineserver lives there.
cli=$scratch/skelvo-cli
# The tests take DISPLAY away to show that skelvo-cli needs no display; a
# Windows console program always has a desktop, and Wine's desktop, started by
# whichever program comes first, would stay without X for the window after.
# The empty namespace's prefix shows no window and needs none.
cat >"$cli" <<EOF
#!/bin/sh
if [ "\$(ip netns identify \$\$)" = "$LAB_EMPTY" ]; then
    export WINEPREFIX="$empty_prefix"
else
    export DISPLAY="$DISPLAY"
fi
exec "$root/scripts/wine-run.sh" "$deploy/bin/skelvo-cli.exe" "\$@"
EOF
chmod +x "$cli"
# Wine has no session to end: this tells skelvo-cli.exe's windows that it
# ends, as Windows does at logoff and shutdown.
session_end=$scratch/endsession
cat >"$session_end" <<EOF
#!/bin/sh
export DISPLAY="$DISPLAY"
exec "$root/scripts/wine-run.sh" "$build/endsession.exe" "\$@"
EOF
chmod +x "$session_end"
mkdir -p "$scratch/cli-home"
wanted cli && check "skelvo-cli's end-to-end tests (tests/cli/tst_cli) against skelvo-cli.exe" \
    lab_ws env SKELVO_CLI="$cli" SKELVO_DEVSIM="$linux_build/tools/devsim/devsim" SKELVO_SESSION_END="$session_end" \
    SKELVO_CLI_WINDOWS_LOG="$appdata/Skelvo.log" HOME="$scratch/cli-home" "$linux_build/tests/cli/tst_cli"

# Devices of every family for the window and the installed programs.
devices=(
    --device 'family=old,ip=10.232.0.21,name=Boiler%20room,serial=OLD-0042,fw=4.20,mac=00:20:4a:12:0b:7c'
    --device 'family=new,ip=10.232.0.31,name1=SENSOR,name2=T1,serial=NP0815,fw=2.05,mac=00:1a:2b:3c:4d:5e'
    --device 'family=tavik,ip=10.232.0.41,f0=TK1,name1=K%C3%BChlung,name2=Nord,serial=TX41007,fw=1.07'
    --device 'family=orvel,ip=10.232.0.51,name=Pump%20hall,serial=0x2a,fw=1.4,mac=02:53:0a:e8:00:2a'
)
device_ips=(10.232.0.21 10.232.0.31 10.232.0.41 10.232.0.51)
lab_dev "$linux_build/tools/devsim/devsim" --quiet "${devices[@]}" >"$scratch/devsim.log" 2>&1 &
devsim_pid=$!

# $1: log file, $2: offset; true once every device has a "Found" line.
found_all() {
    local ip
    for ip in "${device_ips[@]}"; do
        tail -c +"$(($2 + 1))" "$1" 2>/dev/null | grep -q "| IP: \"$ip\" |" || return 1
    done
}
wait_for() {  # seconds, command...
    local i
    for i in $(seq $(($1 * 5))); do
        "${@:2}" && return 0
        sleep 0.2
    done
    return 1
}
log_size() { stat -c %s "$appdata/Skelvo.log" 2>/dev/null || echo 0; }

# Runs a Windows program inside the workstation namespace ($1: program,
# then its arguments), in the background; its process id in $program_pid.
start_windows() {
    lab_ws "$root/scripts/wine-run.sh" "$@" >>"$scratch/programs.log" 2>&1 &
    program_pid=$!
}
# Closes the window as its close button would (taskkill without /f sends
# WM_CLOSE) and waits for the program to end. Only once the window is on
# the screen: the search starts before the window is made, so every device may
# be found before it exists, and a WM_CLOSE sent then reaches only the
# program's hidden input-method window, which ignores it.
window_viewable() {
    xwininfo -display "$DISPLAY" -name "Skelvo ver. $version" 2>/dev/null | grep -q 'IsViewable'
}
close_windows_program() {
    wait_for 60 window_viewable || echo "no window on the screen to close"
    lab_ws "$wine" taskkill /im "$1" >>"$scratch/programs.log" 2>&1
    # Up to a minute, for a machine busy with the sanitizer build.
    local i
    for i in $(seq 300); do
        kill -0 "$program_pid" 2>/dev/null || { wait "$program_pid"; return $?; }
        sleep 0.2
    done
    echo "$1 did not end on WM_CLOSE; Windows programs and windows:"
    ps -eo pid,args | grep -i '[.]exe'
    xwininfo -display "$DISPLAY" -root -tree | grep -v 'has no name'
    echo "the log's last lines:"
    tail -n 8 "$appdata/Skelvo.log"
    return 1
}

window_check() {
    local before
    before=$(log_size)
    rm -f "$appdata/settings.ini"
    start_windows "$deploy/bin/Skelvo.exe"
    wait_for 60 found_all "$appdata/Skelvo.log" "$before" || { echo "not every family in the log"; return 1; }
    wait_for 60 window_viewable || { echo "no window on the screen"; return 1; }
    sleep 2  # its rows drawn
    import -display "$DISPLAY" -window root "$build/windows-window.png" || return 1
    close_windows_program Skelvo.exe || return 1
    local lines crlf
    lines=$(tail -c +"$((before + 1))" "$appdata/Skelvo.log" | grep -c '')
    crlf=$(tail -c +"$((before + 1))" "$appdata/Skelvo.log" | grep -c $'\r$')
    echo "log: $lines lines, $crlf ending CRLF"
    [ "$lines" -gt 4 ] && [ "$lines" = "$crlf" ] || return 1
    tail -c +"$((before + 1))" "$appdata/Skelvo.log" | grep -q ' DEBUG   Shutdown\.'$'\r$' || { echo "no shutdown line"; return 1; }
    grep -q '^\[MainWindow\]' "$appdata/settings.ini" || { echo "no settings.ini with the layout"; return 1; }
}
wanted window && check "Skelvo.exe finds every family; CRLF log in AppData; settings.ini on close (picture: build-windows/windows-window.png)" window_check

# The installer.
programs="$prefix/drive_c/Program Files/Skelvo"
uninstall_key="Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Skelvo"
# For all users (HKLM) when the installer runs as an administrator, as under
# Wine; for the one user (HKCU) otherwise.
uninstall_key_present() {
    lab_ws "$wine" reg query "HKLM\\$uninstall_key" || lab_ws "$wine" reg query "HKCU\\$uninstall_key"
}
start_menu_entries() { find "$prefix/drive_c" -path '*Start Menu*' -iname '*skelvo*' 2>/dev/null; }
# The netsh calls from here on.
netsh_mark() { netsh_from=$(grep -c '' "$netsh_log" 2>/dev/null); }
netsh_since() { tail -n +"$((${netsh_from:-0} + 1))" "$netsh_log" 2>/dev/null | tr -d '\r'; }
# The commands an installer gives for its rules: $1 add or delete, $2 the
# installation folder.
firewall_commands() {
    local rule=("Skelvo" "Skelvo.exe" "Skelvo command line (skelvo-cli)" "skelvo-cli.exe") i
    for i in 0 2; do
        if [ "$1" = add ]; then
            echo "advfirewall firewall add rule name=\"${rule[i]}\" dir=in action=allow program=\"$2\\bin\\${rule[i + 1]}\" enable=yes profile=any"
        else
            echo "advfirewall firewall delete rule name=\"${rule[i]}\" dir=in program=\"$2\\bin\\${rule[i + 1]}\""
        fi
    done
}
# The netsh calls since netsh_mark are exactly those on stdin.
netsh_called() {
    local expected
    expected=$(cat)
    [ "$(netsh_since)" = "$expected" ] && return 0
    echo "netsh was called with:"
    netsh_since
    echo "expected:"
    echo "$expected"
    return 1
}
programs_windows='C:\Program Files\Skelvo'

install_check() {
    netsh_mark
    lab_ws "$wine" "$installer" /S || return 1
    firewall_commands add "$programs_windows" | netsh_called || return 1
    [ -f "$programs/bin/Skelvo.exe" ] && [ -f "$programs/bin/skelvo-cli.exe" ] &&
        [ -f "$programs/bin/platforms/qwindows.dll" ] || { echo "programs not installed"; ls -R "$programs"; return 1; }
    start_menu_entries | grep -q 'Skelvo.lnk' || { echo "no Start-menu entry"; return 1; }
    uninstall_key_present || { echo "no uninstall key"; return 1; }
    local csv ip
    # As long as tests/cli's scans under Wine: on a busy machine the first
    # probe may leave seconds after the search began.
    csv=$(lab_ws "$wine" "C:\\Program Files\\Skelvo\\bin\\skelvo-cli.exe" scan --seconds 6 --format csv) || return 1
    echo "$csv"
    for ip in "${device_ips[@]}"; do
        echo "$csv" | grep -q ",$ip," || { echo "installed skelvo-cli.exe did not find $ip"; return 1; }
    done
    local before
    before=$(log_size)
    start_windows "$programs/bin/Skelvo.exe"
    wait_for 60 found_all "$appdata/Skelvo.log" "$before" || { echo "installed Skelvo.exe found nothing"; return 1; }
    close_windows_program Skelvo.exe
}
wanted installer && check "the NSIS installer, silently: installed skelvo-cli.exe scans, installed Skelvo.exe starts" install_check

no_start_menu_entries() { [ -z "$(start_menu_entries)" ]; }
uninstall_key_gone() { ! uninstall_key_present >/dev/null 2>&1; }
uninstall_check() {
    # The uninstaller copies itself away and returns at once; it removes the
    # programs (itself among them) first and the key and the Start-menu
    # entries after them, so those are waited for too.
    netsh_mark
    lab_ws "$wine" "C:\\Program Files\\Skelvo\\Uninstall.exe" /S || return 1
    wait_for 60 test ! -e "$programs/Uninstall.exe" || { echo "the uninstaller did not finish"; return 1; }
    firewall_commands delete "$programs_windows" | netsh_called || return 1
    [ ! -e "$programs/bin/Skelvo.exe" ] && [ ! -e "$programs/bin/skelvo-cli.exe" ] || { echo "programs left"; return 1; }
    wait_for 30 no_start_menu_entries || { echo "Start-menu entries left:"; start_menu_entries; return 1; }
    wait_for 30 uninstall_key_gone || { echo "uninstall key left"; return 1; }
}
wanted installer && check "the silent uninstaller removes programs, Start-menu entries and the uninstall key" uninstall_check

reg_value() {  # key, value name
    lab_ws "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//Ip"
}
system_path() { reg_value 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' PATH; }
on_system_path() { system_path | tr ';' '\n' | grep -qixF "$1"; }
# The uninstall entries named Skelvo, each as its key's last part.
skelvo_entries() {
    lab_ws "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
        awk '/^HKEY/ { key = $0; sub(/.*\\/, "", key) } /^ *DisplayName +REG_SZ +Skelvo( |$)/ { print key }'
}

# An installer of a lower version installed into a folder of its own, with the
# PATH chosen (as on its options page, which /S does not show); the new one
# run silently over it without /D keeps both and leaves one entry.
nsis_upgrade_steps() {
    # No blank in it: NSIS takes /D= unquoted, and Wine would quote it.
    local folder='C:\SkelvoTools' unix_folder="$prefix/drive_c/SkelvoTools" key="HKLM\\$uninstall_key"
    lab_ws "$wine" "$lower_installer" /S "/D=$folder" || return 1
    [ -f "$unix_folder/bin/skelvo-$lower_version-only.txt" ] || { echo "the lower version is not in $folder"; return 1; }
    [ "$(reg_value "$key" DisplayVersion)" = "$lower_version" ] || { echo "no entry for $lower_version"; return 1; }
    lab_ws "$wine" reg add "$key" /v DoNotAddToPath /d 0 /f >/dev/null &&
        lab_ws "$wine" reg add "$key" /v AddToPathAllUsers /d 1 /f >/dev/null || return 1
    netsh_mark
    lab_ws "$wine" "$installer" /S || return 1
    [ "$(skelvo_entries)" = Skelvo ] || { echo "uninstall entries:"; skelvo_entries; return 1; }
    [ "$(reg_value "$key" DisplayVersion)" = "$version" ] || { echo "the entry says $(reg_value "$key" DisplayVersion)"; return 1; }
    diff <(cd "$packed" && find . -type f | sort) <(cd "$unix_folder" && find . -type f ! -name Uninstall.exe | sort) ||
        { echo "not the new files in $folder"; return 1; }
    [ ! -e "$programs/bin/Skelvo.exe" ] || { echo "installed into the default folder, not the one kept"; return 1; }
    cmp -s "$packed/bin/Skelvo.exe" "$unix_folder/bin/Skelvo.exe" || { echo "the old Skelvo.exe is left"; return 1; }
    [ "$(reg_value "$key" AddToPathAllUsers)" = 1 ] || { echo "the PATH choice is not kept"; return 1; }
    on_system_path "$folder\\bin" || { echo "$folder\\bin not on the PATH: $(system_path)"; return 1; }
    { firewall_commands delete "$folder"; firewall_commands add "$folder"; } | netsh_called || return 1
    # The lower one again: refused (exit status 2, the message box /S answers).
    netsh_mark
    if lab_ws "$wine" "$lower_installer" /S; then
        echo "the lower version ran over $version"
        return 1
    fi
    [ "$(reg_value "$key" DisplayVersion)" = "$version" ] || { echo "after the refusal: $(reg_value "$key" DisplayVersion)"; return 1; }
    cmp -s "$packed/bin/Skelvo.exe" "$unix_folder/bin/Skelvo.exe" || { echo "the refused one changed Skelvo.exe"; return 1; }
    netsh_called </dev/null || return 1
    netsh_mark
    lab_ws "$wine" "$folder\\Uninstall.exe" /S || return 1
    wait_for 60 test ! -e "$unix_folder/Uninstall.exe" || { echo "the uninstaller did not finish"; return 1; }
    wait_for 30 uninstall_key_gone || { echo "uninstall key left"; return 1; }
    ! on_system_path "$folder\\bin" || { echo "$folder\\bin left on the PATH"; return 1; }
    firewall_commands delete "$folder" | netsh_called
}
nsis_upgrade_check() {
    nsis_upgrade_steps && return 0
    # Nothing of it left for the MSI's checks.
    lab_ws "$wine" 'C:\SkelvoTools\Uninstall.exe' /S
    wait_for 60 test ! -e "$prefix/drive_c/SkelvoTools/Uninstall.exe"
    wait_for 30 uninstall_key_gone
    return 1
}
wanted installer && check "the NSIS installer upgrades $lower_version in place, silently: one entry, its folder and PATH choice kept, the firewall rules anew; $lower_version refused over it" \
    nsis_upgrade_check

# The MSI, silently, over the same tree stamped with a lower version.
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
product_code=$(msi_property "$msi" ProductCode)
lower_product_code=$(msi_property "$lower_msi" ProductCode 2>/dev/null)
product_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"
# The user's files in AppData, which no installation touches.
user_files() { (cd "$appdata" && sha256sum Skelvo.log settings.ini); }
msi_check() {
    mkdir -p "$appdata"
    [ -f "$appdata/Skelvo.log" ] || printf 'a line of an earlier run\r\n' >"$appdata/Skelvo.log"
    [ -f "$appdata/settings.ini" ] || printf '[MainWindow]\r\n' >"$appdata/settings.ini"
    user_files >"$scratch/user-files" || return 1
    netsh_mark
    lab_ws "$wine" msiexec /i "$(windows_path "$lower_msi")" /qn || { echo "msiexec /i (lower) failed"; return 1; }
    [ -f "$programs/bin/skelvo-$lower_version-only.txt" ] || { echo "$lower_version is not installed"; return 1; }
    [ "$(skelvo_entries)" = "$lower_product_code" ] || { echo "after the lower one:"; skelvo_entries; return 1; }
    firewall_commands add "$programs_windows" | netsh_called || return 1
    netsh_mark
    lab_ws "$wine" msiexec /i "$(windows_path "$msi")" /qn ADDTOPATH=1 || { echo "msiexec /i failed"; return 1; }
    [ "$(skelvo_entries)" = "$product_code" ] || { echo "uninstall entries:"; skelvo_entries; return 1; }
    local name value
    while read -r name value; do
        [ "$(reg_value "$product_key" "$name")" = "$value" ] || { echo "$name: '$(reg_value "$product_key" "$name")'"; return 1; }
    done <<ENTRY
DisplayName Skelvo
DisplayVersion $version
Publisher Orvel Engineering
ENTRY
    # Apps & features takes an MSI's icon from the product's published ProductIcon.
    local icon
    icon=$(lab_ws "$wine" reg query 'HKLM\Software\Classes\Installer\Products' /s 2>/dev/null | tr -d '\r' |
        awk '/^HKEY/ { icon = ""; name = "" } /^ *ProductIcon / { sub(/^ *ProductIcon +REG_SZ +/, ""); icon = $0 }
             /^ *ProductName +REG_SZ +Skelvo$/ { name = 1 } name && icon { print icon; exit }')
    icon=${icon//\\//}
    cmp -s "$root/res/Logo.ico" "$prefix/drive_c/${icon#C:/}" || { echo "no Skelvo icon for Apps & features ('$icon')"; return 1; }
    diff <(cd "$packed" && find . -type f | sort) <(cd "$programs" && find . -type f | sort) || { echo "not the new files"; return 1; }
    cmp -s "$packed/bin/Skelvo.exe" "$programs/bin/Skelvo.exe" || { echo "the old Skelvo.exe is left"; return 1; }
    start_menu_entries | grep -q 'Skelvo.lnk' || { echo "no Start-menu entry"; return 1; }
    on_system_path "$programs_windows\\bin" || { echo "bin not on the PATH with ADDTOPATH=1: $(system_path)"; return 1; }
    { firewall_commands delete "$programs_windows"; firewall_commands add "$programs_windows"; } | netsh_called || return 1
    user_files | diff "$scratch/user-files" - || { echo "the upgrade changed the user's files"; return 1; }
    local csv ip
    csv=$(lab_ws "$wine" "C:\\Program Files\\Skelvo\\bin\\skelvo-cli.exe" scan --seconds 6 --format csv) || return 1
    echo "$csv"
    for ip in "${device_ips[@]}"; do
        echo "$csv" | grep -q ",$ip," || { echo "installed skelvo-cli.exe did not find $ip"; return 1; }
    done
}
wanted msi && check "the MSI, silently over $lower_version (ADDTOPATH=1): one entry, the files, the shortcut, the PATH, the firewall rules; its skelvo-cli.exe scans" \
    msi_check

msi_downgrade_check() {
    netsh_mark
    # 1603, a fatal error: its launch condition (the message, in the tables
    # check; Wine logs no text of it). Wine passes on the status's low byte.
    lab_ws "$wine" msiexec /i "$(windows_path "$lower_msi")" /qn
    local refused=$?
    [ $refused = $((1603 % 256)) ] || { echo "msiexec /i of $lower_version over $version: status $refused, not 1603"; return 1; }
    [ "$(skelvo_entries)" = "$product_code" ] || { echo "uninstall entries:"; skelvo_entries; return 1; }
    cmp -s "$packed/bin/Skelvo.exe" "$programs/bin/Skelvo.exe" || { echo "Skelvo.exe changed"; return 1; }
    netsh_called </dev/null
}
wanted msi && check "the MSI of $lower_version over $version: refused with a message, nothing changed" msi_downgrade_check

msi_removal_check() {
    user_files >"$scratch/user-files" || return 1
    netsh_mark
    lab_ws "$wine" msiexec /x "$product_code" /qn || { echo "msiexec /x failed"; return 1; }
    [ -z "$(find "$programs" -type f 2>/dev/null)" ] || { echo "left:"; find "$programs" -type f; return 1; }
    no_start_menu_entries || { echo "Start-menu entries left:"; start_menu_entries; return 1; }
    [ -z "$(skelvo_entries)" ] || { echo "uninstall entries left:"; skelvo_entries; return 1; }
    # Wine 8 ignores the "-" of the PATH entry (removed with its component)
    # that Windows honours: bin\ stays on Wine's PATH. The tables check reads
    # the row.
    firewall_commands delete "$programs_windows" | netsh_called || return 1
    user_files | diff "$scratch/user-files" - || { echo "the removal changed the user's files"; return 1; }
}
wanted msi && check "msiexec /x, silently: files, shortcut, entry and firewall rules gone; the user's AppData files kept" \
    msi_removal_check

echo "== windows: $passed passed, $failed failed after $(took)"
exit "$status"
