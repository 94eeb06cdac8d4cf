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

source "$(dirname "$0")/memscan.sh"

for tool in Xvfb xdotool import convert iconv; do
    command -v "$tool" >/dev/null || {
        echo "e2e: $tool is missing; scripts/setup installs it" >&2
        exit 1
    }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/velumo1-e2e.XXXXXX")"
xvfb_pid=""
app_pid=""
run=0

stop_app() {
    [ -n "$app_pid" ] || return 0
    kill -TERM "$app_pid" 2>/dev/null || true
    for _ in $(seq 100); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}

cleanup() {
    stop_app
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

list_windows() {
    [ -n "$app_pid" ] || return 0
    local w
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        echo "  window $w \"$(xdotool getwindowname "$w" 2>/dev/null)\" $(xdotool getwindowgeometry "$w" 2>/dev/null | tr -s '\n ' ' ')"
    done
}

fail() {
    echo "e2e: FAIL (run $run): $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        import -window root "$artifacts/failure.png" 2>/dev/null &&
            echo "e2e: screenshot of the display: $artifacts/failure.png" >&2
        echo "e2e: visible windows of the program:" >&2
        list_windows >&2
    fi
    if [ -s "$work/app-$run.log" ]; then
        echo "e2e: the program's output:" >&2
        sed 's/^/  /' "$work/app-$run.log" >&2
    fi
    exit 1
}

# Polls a command every 0.2 s until it succeeds or SECONDS pass: wait_for SECONDS WHAT COMMAND...
wait_for() {
    local seconds="$1" what="$2"
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "waited ${seconds}s for $what"
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended while waiting for $what"
        sleep 0.2
    done
}

# ---- the private X server ------------------------------------------------------------------
# Wide enough for the view, which widens the main window to the longest line. Without -noreset
# the server resets when the program ends, and the next start can find no display.
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
xvfb_pid=$!
deadline=$((SECONDS + 30))
until [ -s "$work/display" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    [ "$SECONDS" -lt "$deadline" ] || fail "Xvfb gave no display number within 30s"
    sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
# No desktop's platform theme: the file dialog is Qt's own, whose file-name field takes the path.
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# ---- the program in a folder of its own, and a prepared text ---------------------------------
mkdir "$work/app" "$work/texts"
cp "$program" "$work/app/velumo1"
container="$work/app/velumo1.txt"
original="$work/texts/original.txt"

long_line="Eine sehr lange Zeile:"
for i in $(seq -w 1 24); do long_line+=" Merkposten$i"; done
{
    printf '%s\r\n' \
        "Tagebuch des Geheimnisträgers" \
        "Grüße an Jürgen, Bärbel und Oßwald." \
        "" \
        "Öffentliche Äußerungen über Schlüsselübergaben bleiben verschwiegen." \
        $'Spalte eins\tSpalte zwei\tSpalte drei' \
        "$long_line" \
        "   Eingerückt mit drei Leerzeichen, Ende mit Punkt." \
        "Schlusswort."
} | iconv -f UTF-8 -t WINDOWS-1252 >"$original"
longest=$(LC_ALL=C awk '{ sub(/\r$/, ""); if (length > n) n = length } END { print n }' "$original")
[ "$longest" -gt 300 ] || fail "the prepared text lacks its long line"

# ---- driving the windows ---------------------------------------------------------------------
start_app() {
    run=$((run + 1))
    (cd "$work/app" && exec ./velumo1) >"$work/app-$run.log" 2>&1 &
    app_pid=$!
}

visible_named() { # visible_named PATTERN: ids of the program's visible windows whose name matches
    local w
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        xdotool getwindowname "$w" 2>/dev/null | grep -qE -- "$1" && echo "$w"
    done
    return 0
}
entry_window() { [ -n "$(visible_named 'Eingabe des Zugangscodes')" ]; }
no_entry_window() { ! entry_window; }
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

click_at() { # click_at WINDOW X Y, in the window's client coordinates
    xdotool mousemove --sync --window "$1" "$2" "$3" click 1
}

# The code is "Kx7", a space, "mz" and the on-screen keys "1" and "q". PAUSE_BEFORE and
# PAUSE_AFTER are the pauses around the space, far enough apart that no machine flips them.
enter_code() { # enter_code PAUSE_BEFORE PAUSE_AFTER
    wait_for 30 "the entry window" entry_window
    local win
    win="$(visible_named 'Eingabe des Zugangscodes' | head -n1)"
    wait_for 10 "the entry window to take the keyboard" has_focus "$win"
    xdotool type --delay 120 'Kx7'
    sleep "$1"
    xdotool key space
    sleep "$2"
    xdotool type --delay 120 'mz'
    click_at "$win" 30 306 # the key "1": row 1 at top 279, first column
    click_at "$win" 57 591 # the key "q": row 6 at top 564, left 30
    xdotool key Return
    wait_for 30 "the entry window to close" no_entry_window
}

main_window() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [ "$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1,\2/p')" = "198,175" ] &&
            echo "$w" && return 0
    done
    return 0
}
has_main_window() { [ -n "$(main_window)" ]; }

# Buttons are 106 x 25 at top 4; click_button LEFT clicks the middle of the one at LEFT.
click_button() { click_at "$main" $(($1 + 53)) 16; }

other_windows() { # the program's visible windows besides the main window
    local w
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [ "$w" = "$main" ] || echo "$w"
    done
    return 0
}
file_dialog() { # the open dialog: a window of real size; the completer's list is a thin popup
    local w h
    for w in $(other_windows); do
        h=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
        [ "${h:-0}" -gt 100 ] && echo "$w" && return 0
    done
    return 0
}
dialog_open() { [ -n "$(file_dialog)" ]; }
dialog_closed() { ! dialog_open; }
exists() { [ -s "$1" ]; }
container_saved() { exists "$container"; }

# Presses the buttons at LEFT... in turn until CONDITION holds: press_until SECONDS WHAT CONDITION
# LEFT... A click can go astray on a busy machine, and pressing again is harmless: a command
# hides its button before it runs, so a repeated click lands on the bare canvas.
press_until() {
    local seconds="$1" what="$2" condition="$3"
    shift 3
    local deadline=$((SECONDS + seconds)) left
    until $condition; do
        [ "$SECONDS" -lt "$deadline" ] || fail "waited ${seconds}s for $what"
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended while waiting for $what"
        for left in "$@"; do click_button "$left"; done
        local next=$((SECONDS + 3))
        while [ "$SECONDS" -lt "$next" ] && ! $condition; do sleep 0.2; done
    done
}

# Types the full path into the open file dialog's file-name field, which has the focus.
choose_file() { # choose_file PATH
    local dialog
    dialog="$(file_dialog)"
    wait_for 10 "the file dialog to take the keyboard" has_focus "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    wait_for 30 "the file dialog to close" dialog_closed
}

view_widened() {
    [ "$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')" = "$view_width" ]
}

main_geometry() { # the main window's left, top, width and height, on one line
    local geometry
    geometry="$(xdotool getwindowgeometry "$main")"
    sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p' <<<"$geometry" | tr '\n' ' '
    sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' <<<"$geometry"
}

dark_pixels() { # dark_pixels IMAGE: dark pixels in the main window's canvas, left of the scroll bar
    local x y w h
    read -r x y w h <<<"$(main_geometry)"
    convert "$1" -crop "$((w - 32))x$((h - 4))+$((x + 2))+$((y + 2))" +repage \
        -colorspace Gray -threshold 40% -format '%[fx:round((1-mean)*w*h)]' info:
}

# ---- 1 and 2: enter the code, load the text, save it -----------------------------------------
start_app
enter_code 1.5 0.1
wait_for 30 "the main window" has_main_window
main="$(main_window)"
press_until 60 "the file dialog" dialog_open 303 # "Textdatei laden"
choose_file "$original"
check_memory "with the text loaded" "$original" utf-16
# A loaded text is saved only once the code has been entered alike a second time.
press_until 60 "the second code entry" entry_window 431 # "Speichern"
enter_code 1.5 0.1
wait_for 120 "velumo1.txt beside the program" container_saved
check_memory "after the save" "$original"
stop_app

header="$(head -n1 "$container")"
[[ "$header" =~ ^[0-o]{2}([0-9]+)\;\ Vielleicht\ ist\ eine\ Nadel\ im\ Heuhaufen,\ vielleicht\ ist\ es\ Sand$'\r'$ ]] ||
    fail "unexpected header line: $header"
[ "${BASH_REMATCH[1]}" -eq $((longest + 1)) ] ||
    fail "the header's line width ${BASH_REMATCH[1]} is not the longest line $longest plus 1"
if tail -n +2 "$container" | LC_ALL=C grep -q $'[^0-9A-Za-z_ \r]'; then
    fail "the container body holds characters outside its alphabet"
fi
if LC_ALL=C grep -oE '[A-Za-z]{7,}' "$original" | LC_ALL=C grep -qFf - "$container"; then
    fail "words of the text appear in the container"
fi
echo "e2e: saved; $(wc -c <"$container") bytes in velumo1.txt, none of the text readable"

# ---- 3: the same code and rhythm, edit, export -----------------------------------------------
start_app
enter_code 1.5 0.1
main="$(main_window)"
press_until 120 "the file dialog" dialog_open 175 559 # "Editieren", "Klartext speichern"
choose_file "$work/texts/export.txt"
wait_for 30 "the exported text" exists "$work/texts/export.txt"
check_memory "after the export, beside the memo's text" "$original" utf-16
stop_app
cmp -s "$work/texts/export.txt" "$original" || {
    diff <(iconv -f WINDOWS-1252 -t UTF-8 "$work/texts/export.txt") \
        <(iconv -f WINDOWS-1252 -t UTF-8 "$original") >&2 || true
    fail "the exported text differs from the original"
}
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
enter_code 1.5 0.1
main="$(main_window)"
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
enter_code 0.1 1.5
main="$(main_window)"
press_until 120 "the file dialog" dialog_open 175 559 # "Editieren", "Klartext speichern"
choose_file "$work/texts/export-other-rhythm.txt"
wait_for 30 "the exported text" exists "$work/texts/export-other-rhythm.txt"
sleep 1
[ -z "$(other_windows)" ] || fail "a window besides the main window appeared (an error box?)"
stop_app
if cmp -s "$work/texts/export-other-rhythm.txt" "$original"; then
    fail "the other rhythm at the space decoded the original text"
fi
echo "e2e: the other rhythm at the space gave another text and no error"

# ---- 5: view ---------------------------------------------------------------------------------
start_app
enter_code 1.5 0.1
main="$(main_window)"
view_width=$(((longest + 1) * 7 + 30))
before=$(import -window root "$work/before.png" && dark_pixels "$work/before.png")
press_until 120 "the view to widen the window to the text" view_widened 47 # "Ansehen"
# The view draws with short pauses; it is done when the count of dark pixels stops changing.
previous=-1
deadline=$((SECONDS + 120))
while :; do
    import -window root "$artifacts/viewed.png"
    now=$(dark_pixels "$artifacts/viewed.png")
    [ "$now" -gt 1000 ] && [ "$now" -eq "$previous" ] && break
    [ "$SECONDS" -lt "$deadline" ] || fail "the view drew no text (dark pixels: $now)"
    previous=$now
    sleep 1
done
[ -z "$(other_windows)" ] || fail "a window besides the main window appeared during the view"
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
enter_code 0.1 1.5
main="$(main_window)"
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
