# SPDX-License-Identifier: MIT
# Shared by the wire tests' scripts, sourced after they set `sim` (the
# ar0330-sim program) and `work` (their folder).
# Environment: AR0330_SIM_EMULATOR, a command to run ar0330-sim under;
# AR0330_REQUIRE_TOOLS=1, where a missing sigrok-cli fails instead of
# skipping (.ci/run sets it).

run_sim() { ${AR0330_SIM_EMULATOR:-} "$sim" "$@"; }

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# need_sigrok WHAT: skips (77) without sigrok-cli, or fails where
# AR0330_REQUIRE_TOOLS=1 asks for it; WHAT says what needs it.
need_sigrok() {
    command -v sigrok-cli >/dev/null 2>&1 && return 0
    reason="sigrok-cli not found (install sigrok-cli)"
    [ "${AR0330_REQUIRE_TOOLS:-}" = 1 ] && fail "$reason; $1"
    echo "SKIP: $reason"
    exit 77
}

# startup_counts OPTION...: $work/writes, the driver's start-up one
# "REG VALUE" a line, and $writes and $pauses, from its i2ctransfer replay.
startup_counts() {
    run_sim script "$@" --start-up-only >"$work/startup.sh"
    awk '/^i2ctransfer/ { printf "0x%02X%s 0x%02X%s\n", $5, substr($6, 3), $7, substr($8, 3) }' \
        "$work/startup.sh" | tr 'abcdef' 'ABCDEF' >"$work/writes"
    writes=$(wc -l <"$work/writes")
    pauses=$(grep -c '^pause ' "$work/startup.sh")
}

# session_counts FILE: $frame_writes and $bursts of a session's frame table
# (a burst before each exposure that writes; in WDR a "(+1)" write goes
# before the short exposure).
session_counts() {
    frame_writes=$(awk '$1 ~ /^[0-9]+$/ { for (i = 2; i <= NF; ++i) if ($i ~ /^[0-9A-F]+=/) n++ } END { print n + 0 }' "$1")
    bursts=$(awk '$1 ~ /^[0-9]+$/ { a = 0; b = 0
        for (i = 2; i <= NF; ++i) if ($i ~ /^[0-9A-F]+=/) { if ($i ~ /\(\+1\)$/) b = 1; else a = 1 }
        n += a + b } END { print n + 0 }' "$1")
}

# clean_report FILE: the report of a clean capture holds the start-up and
# the frames as counted, and no finding.
clean_report() {
    pause_word=pauses
    [ "$pauses" -ne 1 ] || pause_word=pause
    for expected in \
        "start-up     $writes register writes and $pauses $pause_word expected: $writes in order, 0 differ, 0 missing, 0 extra, 0 not acknowledged, 0 pauses short" \
        "frames       $bursts bursts, $frame_writes register writes: 0 outside the sync table, 0 illegal values, 0 periods off, 0 not acknowledged" \
        "findings     0"; do
        grep -qxF "$expected" "$1" || { cat "$1" >&2; fail "clean: not '$expected'"; }
    done
}

# one_finding NAME TRANSFER AT MEANT: the report $work/NAME.report holds one
# finding, at TRANSFER and its first sample AT, whose text is MEANT (a "*" in
# it stands for the figure measured); the finding is echoed.
one_finding() {
    report=$work/$1.report
    finding=$(grep '^  ' "$report" || true)
    head=${4%%\**}
    tail=${4#*\*}
    [ "$head" != "$4" ] || tail=""
    case $finding in
        "  transfer $2 at sample $3 ("*" ms): $head"*"$tail") ;;
        *) cat "$report" >&2; fail "$1: not '$4' at transfer $2, sample $3" ;;
    esac
    [ "$(grep -c '^  ' "$report")" -eq 1 ] || { cat "$report" >&2; fail "$1: more than one finding"; }
    grep -qxF "findings     1" "$report" || fail "$1: not one finding"
    echo "$1: $finding"
}
