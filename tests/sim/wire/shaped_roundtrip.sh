#!/bin/sh
# SPDX-License-Identifier: MIT
# shaped_roundtrip.sh WORKDIR AR0330-SIM SHAPE-BUS RATE DOWNSAMPLE FAULTS SHAPE-OPTIONS -- OPTION...
# Environment: as wire_lib.sh says.
# The simulated session's bus (ar0330-sim --vcd), laid out again as a real
# bus on a real analyser's grid (SHAPE-BUS, the test's shape_bus, with
# SHAPE-OPTIONS --rate RATE: one word, options joined by ","), decoded by sigrok's own I2C decoder (through
# its VCD input's downsampling when DOWNSAMPLE is more than 1) and checked
# with ar0330-sim wire at the rate the decoder saw: the clean capture must
# hold with the counts of the driver's start-up and the session's frame
# table, and each fault of FAULTS ("all", or names joined by ",": nack,
# nack-frame, short-pause, value, drop, outside) put on the wire must be the
# one finding, at the transfer it was put on and its first sample.
set -eu

work=$1
sim=$2
shaper=$3
rate=$4
downsample=$5
faults=$6
shape=$(echo "$7" | tr ',' ' ')
shift 7
[ "${1:-}" = "--" ] && shift
. "$(dirname "$0")/wire_lib.sh"
require_tool sigrok-cli sigrok-cli
rm -rf "$work"
mkdir -p "$work"
frames=8
seen=$(awk -v r="$rate" -v d="$downsample" 'BEGIN { printf "%.6f", r / d }')

# decode NAME OPTION...: the session's dump, shaped and decoded.
decode() {
    name=$1
    shift
    run_sim "$@" --frames $frames --vcd "$work/$name.clean.vcd" >"$work/$name.session" ||
        fail "$name: ar0330-sim --vcd failed"
    # shellcheck disable=SC2086 # the shape's options are words
    ${AR0330_SIM_EMULATOR:-} "$shaper" "$work/$name.clean.vcd" "$work/$name.vcd" --rate "$rate" $shape ||
        fail "$name: shape_bus failed"
    input=vcd
    [ "$downsample" -le 1 ] || input="vcd:downsample=$downsample"
    sigrok-cli -I "$input" -i "$work/$name.vcd" -P i2c:scl=SCL:sda=SDA -A i2c \
        --protocol-decoder-samplenum >"$work/$name.txt" 2>"$work/$name.sigrok" ||
        { cat "$work/$name.sigrok" >&2; fail "$name: sigrok-cli failed"; }
}

# check NAME STATUS OPTION...: ar0330-sim wire on the decoded dump.
check() {
    what=$1
    want=$2
    shift 2
    status=0
    run_sim wire "$@" "$work/$what.txt" --samplerate "$seen" >"$work/$what.report" \
        2>"$work/$what.err" || status=$?
    [ "$status" -eq "$want" ] ||
        { cat "$work/$what.report" "$work/$what.err" >&2; fail "$what: exit status $status, not $want"; }
}

# sensor NAME K: the index among all transfers and the first sample of the
# K-th transfer to the sensor (0x10) in the decoded dump.
sensor() {
    awk -v want="$2" '
        $3 == "Start" && NF == 3 { n++; split($1, r, "-"); at = r[1]; first = 1; next }
        first && $3 == "Address" { first = 0; if ($NF == "10" && k++ == want) { print n - 1, at; exit } }
    ' "$work/$1.txt"
}

startup_counts "$@"

decode clean "$@"
check clean 0 "$@"
session_counts "$work/clean.session"
clean_report "$work/clean.report"
# Another device on the bus is counted, not checked.
case " $shape " in
    *" --others "*) grep -q '^other        [1-9]' "$work/clean.report" ||
        { cat "$work/clean.report" >&2; fail "clean: the other device's transfers not seen"; } ;;
esac
echo "clean at $seen Hz: $writes start-up writes, $pauses pauses, $bursts bursts of $frame_writes frame writes"

# fault NAME KIND@INDEX K WHAT OPTION...: the one finding is WHAT (a "*" in it
# stands for the figure measured, "@PREVIOUS@" for the index of the sensor's
# transfer before) at the sensor's K-th transfer.
fault() {
    name=$1
    asked=$2
    k=$3
    meant=$4
    shift 4
    case ",$faults," in
        *",all,"* | *",$name,"*) ;;
        *) return 0 ;;
    esac
    decode "$name" "$@" --vcd-fault "$asked"
    check "$name" 1 "$@"
    set -- $(sensor "$name" "$k")
    [ $# -eq 2 ] || fail "$name: no sensor transfer $k in the decoded dump"
    transfer=$1
    at=$2
    # The transfer before it among all, where the finding names it.
    previous=$(sensor "$name" $((k - 1)) | cut -d' ' -f1)
    meant=$(echo "$meant" | sed "s/@PREVIOUS@/$previous/")
    one_finding "$name" "$transfer" "$at" "$meant"
}
write_of() { sed -n "$(($1 + 1))p" "$work/writes"; }

fault nack nack@3 3 "not acknowledged (data byte 4)" "$@"
fault nack-frame "nack@$((writes + 1))" $((writes + 1)) "not acknowledged (data byte 4)" "$@"
before=$(awk '/^pause / { print n + 0; exit } /^i2ctransfer/ { n++ }' "$work/startup.sh")
asked=$(awk '/^pause / { printf "%g", $2 * 1000; exit }' "$work/startup.sh")
fault short-pause short-pause@0 "$before" \
    "pause before it * ms from the end of transfer @PREVIOUS@, the driver asked $asked ms" "$@"
write=$(write_of 5)
fault value value@5 5 "${write% *} = $(printf '0x%04X' $((~${write#* } & 0xFFFF))) differs, the driver wrote ${write#* } (start-up write 5)" "$@"
write=$(write_of 7)
fault drop drop@7 7 "missing before it: ${write% *} = ${write#* } (start-up write 7)" "$@"
line_length=$(awk '$1 == "0x300C" { v = $2 } END { print v }' "$work/writes")
fault outside "outside@$((writes + 1))" $((writes + 1)) \
    "0x300C = $line_length written, not a register of the sync table" "$@"
