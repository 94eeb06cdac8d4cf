#!/usr/bin/env bash
# Installs the built program both ways a user can, into temporary places, and checks what lands
# there: scripts/install-user into a folder whose name needs quoting, and cmake --install.
# Usage: install.sh SOURCE_DIR BUILD_DIR PROGRAM
set -euo pipefail
source_dir="$1"
build_dir="$2"
program="$3"

work="$(mktemp -d "${TMPDIR:-/tmp}/velumo1-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "install: FAIL: $*" >&2
    exit 1
}
value() { sed -n "s/^$1=//p" "$2"; }

# check_launcher FILE EXEC PATH: a valid launcher that starts EXEC in the folder PATH
check_launcher() {
    [ -f "$1" ] || fail "no launcher $1"
    desktop-file-validate "$1" || fail "$1 is not a valid desktop file"
    [ "$(value Exec "$1")" = "$2" ] || fail "$1: Exec is '$(value Exec "$1")', expected '$2'"
    [ "$(value Path "$1")" = "$3" ] || fail "$1: Path is '$(value Path "$1")', expected '$3'"
    [ "$(value Icon "$1")" = velumo1 ] || fail "$1: wrong icon"
}

# The user install into a folder whose name holds blanks, quotes and a dollar sign; a container
# that already lies there stays as it is.
folder="$work/Mein \"Ordner\" \$1"
mkdir -p "$folder"
printf 'alter Inhalt\r\n' >"$folder/velumo1.txt"
XDG_DATA_HOME="$work/data" "$source_dir/scripts/install-user" "$folder" "$program" >/dev/null
cmp -s "$program" "$folder/velumo1" || fail "install-user did not copy the program"
[ -x "$folder/velumo1" ] || fail "the installed program is not executable"
[ "$(cat "$folder/velumo1.txt")" = $'alter Inhalt\r' ] || fail "install-user touched the container"
check_launcher "$work/data/applications/velumo1.desktop" \
    "\"$work/Mein \\\\\"Ordner\\\\\" \\\\\$1/velumo1\"" "$folder"
[ -s "$work/data/icons/hicolor/scalable/apps/velumo1.svg" ] || fail "install-user left out the icon"

# The same launcher and icon from cmake --install, for the prefix given at install time.
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
[ -x "$work/prefix/bin/velumo1" ] || fail "cmake --install left out the program"
check_launcher "$work/prefix/share/applications/velumo1.desktop" \
    "\"$work/prefix/bin/velumo1\"" "$work/prefix/bin"
[ -s "$work/prefix/share/icons/hicolor/scalable/apps/velumo1.svg" ] ||
    fail "cmake --install left out the icon"
echo "install: PASS"
