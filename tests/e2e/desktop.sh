# What the end-to-end sessions share: a private X server, the program copied alone into a folder
# of its own beside a prepared text, and the ways to find, click and type into its windows.
# Sourced by a session script, which first sets program (the built program), program_name (its
# name in the folder), artifacts (a folder for screenshots) and main_position (where the main
# window's client area lies, "LEFT,TOP"), and defines start_app (starting the program in
# "$work/app", its pid in app_pid, its output in "$work/app-$run.log"). take_keyboard and
# dialog_path may be redefined where the window system differs.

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

# ---- the program in a folder of its own, and a prepared text ---------------------------------
mkdir "$work/app" "$work/texts"
cp "$program" "$work/app/$program_name"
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
take_keyboard() { # take_keyboard WINDOW WHAT: waits until typed keys reach WINDOW
    wait_for 10 "$2 to take the keyboard" has_focus "$1"
}
dialog_path() { echo "$1"; } # a file's path as the file dialog takes it

click_at() { # click_at WINDOW X Y, in the window's client coordinates
    xdotool mousemove --sync --window "$1" "$2" "$3" click 1
}

# The code is "Kx7", a space, "mz" and the on-screen keys "1" and "q". PAUSE_BEFORE and
# PAUSE_AFTER are the pauses around the space, far enough apart that no machine flips them.
enter_code() { # enter_code PAUSE_BEFORE PAUSE_AFTER
    wait_for 30 "the entry window" entry_window
    local win
    win="$(visible_named 'Eingabe des Zugangscodes' | head -n1)"
    take_keyboard "$win" "the entry window"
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
        [ "$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1,\2/p')" = "$main_position" ] &&
            echo "$w" && return 0
    done
    return 0
}
has_main_window() { [ -n "$(main_window)" ]; }
# Enters the code with the given pauses around its space and waits for the main window, whose
# id it keeps in main: open_main_window PAUSE_BEFORE PAUSE_AFTER
open_main_window() {
    enter_code "$1" "$2"
    wait_for 30 "the main window" has_main_window
    main="$(main_window)"
}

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
    take_keyboard "$dialog" "the file dialog"
    xdotool key ctrl+a
    xdotool type --delay 20 "$(dialog_path "$1")"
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

# In the main window of a new start: loads the prepared text and saves it, which asks for the
# code a second time; reads the program's memory with the text loaded and after the save.
load_and_save() {
    press_until 60 "the file dialog" dialog_open 303 # "Textdatei laden"
    choose_file "$original"
    check_memory "with the text loaded" "$original" utf-16
    press_until 60 "the second code entry" entry_window 431 # "Speichern"
    enter_code 1.5 0.1
    wait_for 120 "velumo1.txt beside the program" container_saved
    check_memory "after the save" "$original"
}

# In the main window of a new start: decrypts the container into the window and exports it to
# FILE through the file dialog: export_after_edit FILE
export_after_edit() {
    press_until 120 "the file dialog" dialog_open 175 559 # "Editieren", "Klartext speichern"
    choose_file "$1"
    wait_for 30 "the exported text" exists "$1"
}

# Checks the saved container: its header line names the longest line's width plus one, and its
# body shows no word of the text.
check_container() {
    local header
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
}

check_export() { # check_export FILE: the exported FILE is the original, byte for byte
    cmp -s "$1" "$original" || {
        diff <(iconv -f WINDOWS-1252 -t UTF-8 "$1") <(iconv -f WINDOWS-1252 -t UTF-8 "$original") >&2 || true
        fail "the exported text differs from the original"
    }
}

# Presses "Ansehen" and waits until the view is drawn, its last screenshot in IMAGE; the view
# draws with short pauses, and it is done when the count of dark pixels stops changing.
view_text() { # view_text IMAGE
    view_width=$(((longest + 1) * 7 + 30))
    before=$(import -window root "$work/before.png" && dark_pixels "$work/before.png")
    press_until 120 "the view to widen the window to the text" view_widened 47 # "Ansehen"
    local previous=-1 deadline=$((SECONDS + 120))
    while :; do
        import -window root "$1"
        now=$(dark_pixels "$1")
        [ "$now" -gt 1000 ] && [ "$now" -eq "$previous" ] && break
        [ "$SECONDS" -lt "$deadline" ] || fail "the view drew no text (dark pixels: $now)"
        previous=$now
        sleep 1
    done
    [ -z "$(other_windows)" ] || fail "a window besides the main window appeared during the view"
}
