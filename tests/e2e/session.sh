#!/usr/bin/env bash
# Drives the built program on a private X server the way a person would: enters the access code
# with its rhythm at the space and two clicks on on-screen keys, loads a text and saves it (which
# asks for the code a second time), edits and exports it, tries to export over the container and
# to start a second program on it, tries the code with the other rhythm, views the text, and sees
# a mistyped code flagged with its save asked first.
# Usage: session.sh PROGRAM ARTIFACT_FOLDER
set -euo pipefail

program="$(realpath "$1")"
artifacts="$2"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png
program_name=velumo1
main_position=198,175
source "$(dirname "$0")/desktop.sh"

export QT_QPA_PLATFORM=xcb
# No desktop's platform theme: the file dialog is Qt's own, whose file-name field takes the path.
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# ---- starting the program -------------------------------------------------------------------
start_app() {
    run=$((run + 1))
    (cd "$work/app" && exec ./velumo1) >"$work/app-$run.log" 2>&1 &
    app_pid=$!
}

# ---- 1 and 2: enter the code, load the text, save it -----------------------------------------
start_app
open_main_window 1.5 0.1
load_and_save
stop_app
check_container

# ---- 3: the same code and rhythm, edit, export -----------------------------------------------
start_app
open_main_window 1.5 0.1
export_after_edit "$work/texts/export.txt"
check_memory "after the export, beside the memo's text" "$original" utf-16
stop_app
check_export "$work/texts/export.txt"
echo "e2e: edited and exported; the text came back as it was, tabs included"

# ---- 3a: no export over the container, under either of its names; no second program on it ---
named_window() { # named_window PID PATTERN: ids of the visible windows of PID whose name matches
    local w
    for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
        xdotool getwindowname "$w" 2>/dev/null | grep -qE -- "$2" && echo "$w"
    done
    return 0
}
box_pattern='^Norlix Textverschlüsselung$'
box_open() { [ -n "$(named_window "$1" "$box_pattern")" ]; }
box_closed() { ! box_open "$1"; }
# Answers the box of PID that has come up with Enter, its button's key.
close_box() { # close_box PID WHAT
    wait_for 30 "the box of $2" box_open "$1"
    wait_for 10 "the box of $2 to take the keyboard" has_focus "$(named_window "$1" "$box_pattern" | head -n1)"
    import -window root "$artifacts/$2.png"
    xdotool key Return
    wait_for 10 "the box of $2 to close" box_closed "$1"
}
cp "$container" "$work/container-before"
ln -s ../app/velumo1.txt "$work/texts/verweis.txt"
start_app
open_main_window 1.5 0.1
for name in "$container" "$work/texts/verweis.txt"; do
    press_until 120 "the file dialog" dialog_open 175 559 # "Editieren", "Klartext speichern"
    dialog="$(file_dialog)"
    xdotool getwindowname "$dialog" | grep -qE '^(Speichern unter|Save As)' ||
        fail "the export's dialog is titled \"$(xdotool getwindowname "$dialog")\", not as one for saving"
    wait_for 10 "the file dialog to take the keyboard" has_focus "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 20 "$name"
    xdotool key Return
    close_box "$app_pid" "export-refused"
done
cmp -s "$container" "$work/container-before" || fail "the export changed the container"
# A second start, from another folder, finds the container claimed and ends after saying so.
(cd "$work" && exec "$work/app/velumo1") >"$work/second.log" 2>&1 &
second_pid=$!
close_box "$second_pid" "second-start"
second_status=0
wait "$second_pid" || second_status=$?
[ "$second_status" -eq 1 ] || fail "the second start ended with status $second_status"
kill -0 "$app_pid" 2>/dev/null || fail "the first program ended with the second"
stop_app
cmp -s "$container" "$work/container-before" || fail "the container changed"
echo "e2e: the export refused the container under two names; a second start said so and ended"

# ---- 4: the same characters with the longer pause after the space: another code ---------------
start_app
open_main_window 0.1 1.5
export_after_edit "$work/texts/export-other-rhythm.txt"
sleep 1
[ -z "$(other_windows)" ] || fail "a window besides the main window appeared (an error box?)"
stop_app
if cmp -s "$work/texts/export-other-rhythm.txt" "$original"; then
    fail "the other rhythm at the space decoded the original text"
fi
echo "e2e: the other rhythm at the space gave another text and no error"

# ---- 5: view ---------------------------------------------------------------------------------
start_app
open_main_window 1.5 0.1
view_text "$artifacts/viewed.png"
stop_app
echo "e2e: viewed; $now dark pixels on the canvas (help text before: $before);" \
    "screenshot $artifacts/viewed.png"
# ---- 6: a mistyped code is flagged, and its save asks before it replaces the container --------
# The other rhythm at the space is another code: "Editieren" still shows what it decoded, with a
# red line below it, and "Speichern" asks first; "Nein", preselected, keeps the container.
red_pixels() { # red_pixels IMAGE: pixels of the red message colour in the main window
    local x y w h
    read -r x y w h <<<"$(main_geometry)"
    convert "$1" -crop "${w}x${h}+${x}+${y}" +repage -fill black +opaque 'rgb(255,0,0)' \
        -fill white -opaque 'rgb(255,0,0)' -format '%[fx:round(mean*w*h)]' info:
}
warning_shown() {
    import -window root "$work/flagged.png" && [ "$(red_pixels "$work/flagged.png")" -gt 5000 ]
}
question_box() { [ -n "$(visible_named 'Norlix Textverschlüsselung')" ]; }
no_question_box() { ! question_box; }

cp "$container" "$work/container-before"
start_app
open_main_window 0.1 1.5
press_until 120 "the red line under the decoded text" warning_shown 175 # "Editieren"
cp "$work/flagged.png" "$artifacts/flagged.png"
press_until 60 "the question before the container is replaced" question_box 431 # "Speichern"
import -window root "$artifacts/flagged-save-asked.png"
xdotool key Return # "Nein" is preselected
wait_for 30 "the question to close" no_question_box
sleep 1
[ -z "$(visible_named 'Eingabe des Zugangscodes')" ] || fail "the code was asked again after \"Nein\""
cmp -s "$container" "$work/container-before" || fail "the container changed after \"Nein\""
stop_app
echo "e2e: a mistyped code was flagged in red, and its save asked first; \"Nein\" kept the" \
    "container (screenshots $artifacts/flagged.png, flagged-save-asked.png)"
echo "e2e: PASS"
