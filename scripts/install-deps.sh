#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, and nothing else.
# `install-deps.sh fuzz` adds Debian's clang and its libFuzzer runtime for the fuzz targets.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev zlib1g-dev
    nlohmann-json3-dev liburiparser-dev libpng-dev libturbojpeg0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core python3
    nodejs clang-format
    dbus-daemon python3-gi
    xdotool xsettingsd
    dpkg-dev binutils lintian desktop-file-utils
    webkit2gtk-driver python3-selenium
)
for group in "$@"; do
    case "$group" in
        fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
        *) echo "unknown package group: $group" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Some node builds bring npm along; Debian's ships it as its own package.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -ne 0 ]; then
    echo "installing: ${missing[*]}"
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The TypeScript compiler that checks the page API's declarations, pinned by its lock file.
typescript="$(dirname "$0")/../tools/typescript"
[ -x "$typescript/node_modules/.bin/tsc" ] ||
    npm ci --prefix "$typescript" --no-audit --no-fund --loglevel=error
