#!/usr/bin/env bash
# Runs a program under a private headless Wayland compositor with Qt's Wayland platform:
# weston.sh PROGRAM [ARGUMENTS...]. Exits with 77 (skipped) only when weston cannot be started.
set -euo pipefail

if ! command -v weston >/dev/null; then
    echo "wayland: weston is not installed (scripts/setup installs it); skipped" >&2
    exit 77
fi

runtime="$(mktemp -d "${TMPDIR:-/tmp}/velumo1-wayland.XXXXXX")"
chmod 700 "$runtime"
weston_pid=""
cleanup() {
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null || true
        wait "$weston_pid" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT

socket=velumo1-test
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" --no-config \
    --idle-time=0 --width=1366 --height=768 --log="$runtime/weston.log" &
weston_pid=$!
# Ready once the socket is there and the shell has been launched.
for _ in $(seq 100); do
    [ -S "$runtime/$socket" ] && grep -q "launching.*desktop-shell" "$runtime/weston.log" && break
    if ! kill -0 "$weston_pid" 2>/dev/null; then
        weston_pid=""
        break
    fi
    sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
    echo "wayland: weston did not start; skipped. Its log:" >&2
    cat "$runtime/weston.log" >&2 || true
    exit 77
fi

status=0
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
    "$@" || status=$?
if [ "$status" -ne 0 ]; then
    echo "wayland: the compositor's log:" >&2
    cat "$runtime/weston.log" >&2 || true
fi
exit "$status"
