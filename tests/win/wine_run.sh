#!/bin/sh
# wine_run.sh <prefix> <program.exe> [arguments...]: runs a Windows program under wine in its own
# prefix. The first call prepares the prefix; every call makes sure a wine server and wine's
# services already run with their output on /dev/null, since a service started by the program
# would inherit the caller's output pipe and keep it open after the program ends.
set -eu
prefix=$(realpath -m "$1")
shift
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
# No downloads of wine's Mono or Gecko into a fresh prefix.
# Nor menu entries of the host desktop for the shortcuts a program makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

mkdir -p "$prefix"
(
    flock 9
    if [ ! -f "$prefix/.velmora-ready" ]; then
        wineboot --init </dev/null >/dev/null 2>&1 9>&-
        # A crash ends the program with its status instead of waiting in a dialog.
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
            </dev/null >/dev/null 2>&1 9>&-
        # A prefix of its own may get a system DPI other than 96 (what winecfg's slider sets).
        if [ -n "${VELMORA_WINE_LOGPIXELS:-}" ]; then
            wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
                /d "$VELMORA_WINE_LOGPIXELS" /f </dev/null >/dev/null 2>&1 9>&-
            wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
                /v LogPixels /t REG_DWORD /d "$VELMORA_WINE_LOGPIXELS" /f </dev/null >/dev/null 2>&1 9>&-
        fi
        wineserver -w 9>&-
        touch "$prefix/.velmora-ready"
    fi
    # A program with a display of its own starts a server of its own: a server left from an
    # earlier test would show windows on that test's display, which has gone.
    if [ "${VELMORA_WINE_RESTART:-}" = 1 ]; then
        wineserver -k </dev/null >/dev/null 2>&1 9>&- || true
        wineserver -w </dev/null >/dev/null 2>&1 9>&- || true
    fi
    # Nothing started here may keep the lock's descriptor (9): the server and the services outlive
    # this block, and would hold every later program at the lock until they end.
    # A server that stays a minute after its last program keeps the services alive between the
    # programs of one run. Only a new one (the old one answers 2) needs its services started.
    # Starting them ahead only saves the program the time: a start that fails here is left to
    # the program's own start.
    if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
        wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
    fi
) 9>"$prefix.lock"
# The program's own output goes through files, never the caller's pipe: whatever wine starts on
# the program's behalf (a desktop window, a device service) inherits its descriptors and outlives
# it, and a pipe held open that way keeps the caller waiting long after the program ended.
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
wine "$@" </dev/null >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
exit "$status"
