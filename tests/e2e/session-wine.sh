#!/usr/bin/env bash
# Drives the Windows program under Wine on a private X server the way a person would, with
# Windows' own file dialogs: enters the access code with its rhythm at the space and two clicks
# on on-screen keys, loads a text with German letters and saves it (the code a second time),
# views it after a new start, and edits and exports it after another, the export compared byte
# for byte. Screenshots of both windows, cropped to them, land in the artifact folder.
# Usage: session-wine.sh PROGRAM ARTIFACT_FOLDER WINE_RUN
set -euo pipefail

program="$(realpath "$1")"
artifacts="$2"
wine_run="$(realpath "$3")"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png
program_name=velumo1.exe
# Wine places a window's frame where the program asks, and without a window manager nobody draws
# the frame's title bar: the client area lies a title bar's height lower than on X11.
main_position=198,198
source "$(dirname "$0")/desktop.sh"

# The windows platform, not the offscreen one the window tests choose.
unset QT_QPA_PLATFORM WINEQT_QPA_PLATFORM

# A Wine of its own, whose services start on this display: services started elsewhere, without
# a display, would keep every window of the prefix off the screen. Its prefix is made by the
# first session and kept.
export VELUMO_WINEPREFIX="${VELUMO_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/velumo-wine}-desktop"
stop_wine() { WINEPREFIX="$VELUMO_WINEPREFIX" /usr/lib/wine/wineserver -k 2>/dev/null || true; }
stop_wine
trap 'stop_app; stop_wine; cleanup' EXIT

# Wine here has none of the font families the program names, which every Windows has, and draws
# them in a serif face, too wide for the view's cells. Its replacements give them the faces that
# fontconfig gives them on Linux.
printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"Courier New"="Liberation Mono"' '"MS Sans Serif"="DejaVu Sans"' '"Tahoma"="DejaVu Sans"' \
    >"$work/fonts.reg"
"$wine_run" regedit /S "Z:${work//\//\\}\\fonts.reg" </dev/null >/dev/null 2>&1 ||
    fail "Wine took no font replacements"

start_app() {
    run=$((run + 1))
    (cd "$work/app" && exec "$wine_run" "./$program_name") >"$work/app-$run.log" 2>&1 &
    app_pid=$!
}

# Without a window manager the X focus stays with the pointer's window, and Wine hands the keys
# to its active window: the pointer is put on the window's bare top edge, which enters nothing.
take_keyboard() { # take_keyboard WINDOW WHAT
    xdotool mousemove --sync --window "$1" 4 4
    sleep 0.5
}
# Wine shows the Linux root as drive Z:.
dialog_path() { echo "Z:${1//\//\\}"; }

crop_window() { # crop_window WINDOW IMAGE: a screenshot of WINDOW alone
    local geometry x y w h
    geometry="$(xdotool getwindowgeometry "$1")"
    read -r x y <<<"$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p' <<<"$geometry")"
    read -r w h <<<"$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' <<<"$geometry")"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$2"
}

# ---- load the text and save it --------------------------------------------------------------
start_app
wait_for 60 "the entry window" entry_window
sleep 1 # the dials settle into their first turn
crop_window "$(visible_named 'Eingabe des Zugangscodes' | head -n1)" "$artifacts/entry-window.png"
open_main_window 1.5 0.1
load_and_save
stop_app
check_container

# ---- view ------------------------------------------------------------------------------------
start_app
open_main_window 1.5 0.1
view_text "$work/viewed.png"
crop_window "$main" "$artifacts/main-viewed.png"
stop_app
echo "e2e: viewed; $now dark pixels on the canvas (help text before: $before)"

# ---- edit and export -------------------------------------------------------------------------
start_app
open_main_window 1.5 0.1
export_after_edit "$work/texts/export.txt"
check_memory "after the export, beside the memo's text" "$original" utf-16
stop_app
check_export "$work/texts/export.txt"
echo "e2e: edited and exported; the text came back as it was, tabs included"
echo "e2e: PASS (screenshots $artifacts/entry-window.png, main-viewed.png)"
