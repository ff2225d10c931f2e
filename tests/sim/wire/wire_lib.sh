# SPDX-License-Identifier: MIT
# Shared by the wire tests' scripts, sourced after they set `sim` (the
# ar0330-sim program) and `work` (their folder). The round trips write the
# simulated session's bus as a Value Change Dump (ar0330-sim run --vcd),
# decode it with sigrok's own I2C decoder and check the decoder's output with
# ar0330-sim wire; before round_trip_clean a script sets
#   wire_rate        the sample rate wire is told (--samplerate)
# and may set
#   session_options  options of the session's run only (such as --bus-speed)
#   wire_shape       a command that lays a dump out again: given the session's
#                    dump and the file to write, it writes what sigrok reads
#   sigrok_input     sigrok-cli's input format (default vcd)
#   faults           the faults round_trip_faults puts on the wire: "all"
#                    (the default) or names joined by ","
# Environment: as ../common/test_lib.sh says.

# The scripts that source this file live beside it.
. "$(dirname "$0")/../common/test_lib.sh"

# wire_setup: sigrok-cli (or a skip), and $work made afresh.
wire_setup() {
    require_tool sigrok-cli sigrok-cli
    rm -rf "$work"
    mkdir -p "$work"
}

# wire NAME STATUS ARG...: ar0330-sim wire ARG..., its exit status STATUS;
# its output in $work/NAME.out and $work/NAME.err.
wire() {
    wire_name=$1
    wire_want=$2
    shift 2
    status=0
    run_sim wire "$@" >"$work/$wire_name.out" 2>"$work/$wire_name.err" || status=$?
    [ "$status" -eq "$wire_want" ] || {
        cat "$work/$wire_name.out" "$work/$wire_name.err" >&2
        fail "$wire_name: exit status $status, not $wire_want"
    }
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

# one_line NAME LINE: the run's standard error ($work/NAME.err) ends with
# LINE, the only line of ours; nothing on standard output ($work/NAME.out).
one_line() {
    [ "$(tail -n 1 "$work/$1.err")" = "$2" ] ||
        { cat "$work/$1.err" >&2; fail "$1: not the line '$2'"; }
    [ "$(grep -c '^ar0330-sim: ' "$work/$1.err")" -eq 1 ] || fail "$1: more than one line"
    [ ! -s "$work/$1.out" ] || fail "$1: something on standard output"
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

# decode NAME OPTION...: the session with the options, its dump (laid out
# again by $wire_shape where set), decoded into $work/NAME.txt.
decode() {
    name=$1
    shift
    dump=$work/$name.vcd
    [ -z "${wire_shape:-}" ] || dump=$work/$name.clean.vcd
    # shellcheck disable=SC2086 # the session's options are words
    run_sim "$@" ${session_options:-} --frames 8 --vcd "$dump" >"$work/$name.session" ||
        fail "$name: ar0330-sim --vcd failed"
    if [ -n "${wire_shape:-}" ]; then
        $wire_shape "$dump" "$work/$name.vcd" || fail "$name: laying out the dump failed"
    fi
    sigrok-cli -I "${sigrok_input:-vcd}" -i "$work/$name.vcd" -P i2c:scl=SCL:sda=SDA -A i2c \
        --protocol-decoder-samplenum >"$work/$name.txt" 2>"$work/$name.sigrok" ||
        { cat "$work/$name.sigrok" >&2; fail "$name: sigrok-cli failed"; }
}

# check NAME STATUS OPTION...: ar0330-sim wire on the decoded dump, with this
# exit status; the report in $work/NAME.report.
check() {
    what=$1
    want=$2
    shift 2
    status=0
    run_sim wire "$@" "$work/$what.txt" --samplerate "$wire_rate" >"$work/$what.report" \
        2>"$work/$what.err" || status=$?
    [ "$status" -eq "$want" ] ||
        { cat "$work/$what.report" "$work/$what.err" >&2; fail "$what: exit status $status, not $want"; }
}

# sensor_transfer NAME K: the index among all transfers and the first sample
# of the K-th transfer to the sensor (0x10) in the decoded dump.
sensor_transfer() {
    awk -v want="$2" '
        $3 == "Start" && NF == 3 { n++; split($1, r, "-"); at = r[1]; first = 1; next }
        first && $3 == "Address" { first = 0; if ($NF == "10" && k++ == want) { print n - 1, at; exit } }
    ' "$work/$1.txt"
}

# round_trip_clean OPTION...: the clean session holds the start-up in order
# and the frame writes the session's own table lists, and no finding.
round_trip_clean() {
    startup_counts "$@"
    decode clean "$@"
    check clean 0 "$@"
    session_counts "$work/clean.session"
    clean_report "$work/clean.report"
    echo "clean at $wire_rate samples/s: $writes start-up writes, $pauses pauses," \
        "$bursts bursts of $frame_writes frame writes"
}

# fault NAME KIND@INDEX K WHAT OPTION...: with the fault KIND@INDEX on the
# wire, the one finding is WHAT (a "*" in it stands for the figure measured,
# "@PREVIOUS@" for the index of the sensor's transfer before) at the sensor's
# K-th transfer and its first sample. Only the faults $faults names run.
fault() {
    name=$1
    asked=$2
    k=$3
    meant=$4
    shift 4
    case ",${faults:-all}," in
        *",all,"* | *",$name,"*) ;;
        *) return 0 ;;
    esac
    decode "$name" "$@" --vcd-fault "$asked"
    check "$name" 1 "$@"
    # shellcheck disable=SC2046 # the index and the sample are two words
    set -- $(sensor_transfer "$name" "$k")
    [ $# -eq 2 ] || fail "$name: no sensor transfer $k in the decoded dump"
    transfer=$1
    at=$2
    previous=$(sensor_transfer "$name" $((k - 1)) | cut -d' ' -f1)
    meant=$(echo "$meant" | sed "s/@PREVIOUS@/$previous/")
    one_finding "$name" "$transfer" "$at" "$meant"
}

# write_of N: the start-up's write N (from 0), "REG VALUE".
write_of() { sed -n "$(($1 + 1))p" "$work/writes"; }

# round_trip_faults OPTION...: each fault put on the wire (after
# round_trip_clean, whose counts it uses) is the one finding.
round_trip_faults() {
    # The sensor refuses the last byte, in the start-up and in the frames.
    fault nack nack@3 3 "not acknowledged (data byte 4)" "$@"
    fault nack-frame "nack@$((writes + 1))" $((writes + 1)) "not acknowledged (data byte 4)" "$@"
    # The first pause at half its length, measured before the write after it.
    before=$(awk '/^pause / { print n + 0; exit } /^i2ctransfer/ { n++ }' "$work/startup.sh")
    asked=$(awk '/^pause / { printf "%g", $2 * 1000; exit }' "$work/startup.sh")
    fault short-pause short-pause@0 "$before" \
        "pause before it * ms from the end of transfer @PREVIOUS@, the driver asked $asked ms" "$@"
    # A value changed (every bit inverted) and a write dropped, in the start-up.
    write=$(write_of 5)
    fault value value@5 5 "${write% *} = $(printf '0x%04X' $((~${write#* } & 0xFFFF))) differs, the driver wrote ${write#* } (start-up write 5)" "$@"
    write=$(write_of 7)
    fault drop drop@7 7 "missing before it: ${write% *} = ${write#* } (start-up write 7)" "$@"
    # A write of the line length, as the start-up left it, amid the frames.
    line_length=$(awk '$1 == "0x300C" { v = $2 } END { print v }' "$work/writes")
    fault outside "outside@$((writes + 1))" $((writes + 1)) \
        "0x300C = $line_length written, not a register of the sync table" "$@"
}
