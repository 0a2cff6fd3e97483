#!/usr/bin/env bash
# Installs what building, testing and the lab need, when it is missing.
set -euo pipefail

# qt6-tools-dev and qt6-l10n-tools: lupdate, lrelease and their CMake
# functions; qt6-translations-l10n: Qt's own German texts (standard buttons).
packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
          libgl-dev iproute2 xvfb xauth)
for option in "$@"; do
    case $option in
        --pictures) packages+=(imagemagick x11-utils) ;;
        # Building the DEB (dpkg-shlibdeps) and Debian's validators.
        --packaging) packages+=(dpkg-dev lintian desktop-file-utils appstream man-db) ;;
        # The Windows build (MinGW-w64 with posix threads, Qt's source), its
        # run under Wine, the installers (NSIS; the MSI with wixl and
        # msitools) and the look into the executables.
        --windows) packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix dpkg-dev wine wine64 nsis
                              wixl msitools python3-pefile imagemagick x11-utils) ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=
[ "$(id -u)" = 0 ] || sudo=sudo
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
