# Checks which lines of a text the running program still holds in its memory, read through
# /proc by velumo_memscan (VELUMO_MEMSCAN names it). Sourced by desktop.sh, whose fail and
# app_pid it uses.
#
# The program makes itself undumpable, so only a reader with CAP_SYS_PTRACE (root, unless a
# container took that capability away) may read its memory; elsewhere the check says so and
# passes.

memory_readable() {
    if [ -z "${VELUMO_MEMSCAN:-}" ]; then
        echo "e2e: memory not scanned: VELUMO_MEMSCAN does not name the scanner"
        return 1
    fi
    local capabilities
    capabilities=$(sed -n 's/^CapEff:[[:space:]]*//p' /proc/self/status)
    if ((((0x$capabilities >> 19) & 1) == 0)); then # CAP_SYS_PTRACE
        echo "e2e: memory not scanned: reading the program's memory takes root (CAP_SYS_PTRACE)"
        return 1
    fi
}

# check_memory WHAT TEXT [ENCODING...]: lines of TEXT (Windows-1252) must be in the program's
# memory in the ENCODINGs named and in no other of windows-1252, utf-8 and utf-16. A command
# may still be finishing, so the scan is repeated for a few seconds until it holds.
check_memory() {
    local what="$1" text="$2"
    shift 2
    memory_readable || return 0
    local expected=" $* " counts problem deadline=$((SECONDS + 20)) pair name count
    while :; do
        counts="$("$VELUMO_MEMSCAN" "$app_pid" "$text")" || fail "the memory scan $what failed"
        problem=""
        for pair in $counts; do
            name="${pair%%=*}" count="${pair#*=}"
            case "$name" in windows-1252 | utf-8 | utf-16) ;; *) continue ;; esac
            if [[ "$expected" == *" $name "* ]]; then
                [ "$count" -gt 0 ] || problem+=" no line in $name;"
            else
                [ "$count" -eq 0 ] || problem+=" $count lines in $name;"
            fi
        done
        [ -n "$problem" ] || break
        [ "$SECONDS" -lt "$deadline" ] || fail "memory $what:$problem ($counts)"
        sleep 1
    done
    echo "e2e: memory $what: $counts"
}
