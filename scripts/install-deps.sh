#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, and nothing else.
# `install-deps.sh fuzz` adds Debian's clang and its libFuzzer runtime for the fuzz targets.
# `install-deps.sh win` adds the Windows cross build: mingw-w64, wine to run its tests, icoutils
# to inspect its resources, nsis, osslsigncode and openssl to build and sign its installer, and
# Microsoft's WebView2 SDK restored from NuGet into build/deps.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev zlib1g-dev
    nlohmann-json3-dev liburiparser-dev libpng-dev libturbojpeg0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core python3
    nodejs clang-format
    dbus-daemon python3-gi
    xdotool xsettingsd
    iproute2 util-linux
    dpkg-dev binutils lintian desktop-file-utils
    webkit2gtk-driver python3-selenium
)
for group in "$@"; do
    case "$group" in
        fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
        win) packages+=(g++-mingw-w64-x86-64 wine wine64 icoutils util-linux nsis osslsigncode openssl) ;;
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
# TypeDoc, which writes the page API's reference (make docs), pinned by its lock file.
typedoc="$(dirname "$0")/../tools/typedoc"
[ -x "$typedoc/node_modules/.bin/typedoc" ] ||
    npm ci --prefix "$typedoc" --no-audit --no-fund --loglevel=error

# The WebView2 SDK, by package name and pinned version (scripts/windows-sdk/webview2-sdk.csproj),
# restored by the ordinary .NET client; nothing of it is kept in the repository.
if [[ " $* " == *" win "* ]]; then
    root="$(cd "$(dirname "$0")/.." && pwd)"
    project="$root/scripts/windows-sdk/webview2-sdk.csproj"
    version=$(sed -n 's/.*Include="Microsoft.Web.WebView2" Version="\([^"]*\)".*/\1/p' "$project")
    sdk="$root/build/deps/nuget/microsoft.web.webview2/$version"
    if [ ! -f "$sdk/build/native/include/WebView2.h" ]; then
        command -v dotnet >/dev/null || { echo "the .NET SDK (dotnet) is needed for the WebView2 SDK" >&2; exit 1; }
        work="$root/build/deps/webview2-sdk"
        mkdir -p "$work"
        cp "$project" "$work/"
        DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 \
            dotnet restore "$work/webview2-sdk.csproj" --packages "$root/build/deps/nuget" >/dev/null
    fi
fi
