#!/bin/sh
# SPDX-License-Identifier: MIT
# roundtrip.sh WORKDIR AR0330-SIM BUS-SPEED OPTION...
# Environment: as wire_lib.sh says.
# Writes the simulated session's bus as a Value Change Dump (ar0330-sim
# run --vcd), decodes it with sigrok's own I2C decoder and checks the decoder's
# output with ar0330-sim wire: the clean session must hold with the counts
# the driver's start-up and the session's frame table give, and each fault
# put on the wire must be the one finding, at the transfer it was put on and
# at that transfer's first sample in the decoder's output.
set -eu

work=$1
sim=$2
speed=$3
shift 3
. "$(dirname "$0")/wire_lib.sh"
require_tool sigrok-cli sigrok-cli
rm -rf "$work"
mkdir -p "$work"
frames=8

# decode NAME [FAULT]: the dump of the session with the fault, decoded.
decode() {
    name=$1
    shift
    run_sim "$@" --frames $frames --vcd "$work/$name.vcd" --bus-speed "$speed" \
        >"$work/$name.session" || fail "$name: ar0330-sim --vcd failed"
    sigrok-cli -I vcd -i "$work/$name.vcd" -P i2c:scl=SCL:sda=SDA -A i2c \
        --protocol-decoder-samplenum >"$work/$name.txt" || fail "$name: sigrok-cli failed"
}

# check NAME STATUS: ar0330-sim wire on the decoded dump, with this status.
check() {
    what=$1
    want=$2
    shift 2
    status=0
    run_sim wire "$@" "$work/$what.txt" --samplerate 10M >"$work/$what.report" 2>&1 || status=$?
    [ "$status" -eq "$want" ] || { cat "$work/$what.report" >&2; fail "$what: exit status $status, not $want"; }
}

# What the driver's start-up writes and its pauses, from its i2ctransfer
# replay.
startup_counts "$@"

# The clean session: the start-up in order, and the frame writes the
# session's own table lists (a burst before each exposure that writes; in
# WDR a "(+1)" write goes before the short exposure).
decode clean "$@"
check clean 0 "$@"
session_counts "$work/clean.session"
clean_report "$work/clean.report"
echo "clean: $writes start-up writes, $pauses pauses, $bursts bursts of $frame_writes frame writes"

# sample NAME INDEX: the first sample of transfer INDEX in the decoded dump.
sample() {
    awk -v want="$2" '$3 == "Start" { if (n++ == want) { split($1, r, "-"); print r[1]; exit } }' \
        "$work/$1.txt"
}
# fault KIND@INDEX TRANSFER WHAT OPTION...: the one finding is WHAT (a "*" in
# it stands for the figure measured) at TRANSFER and its first sample.
fault() {
    name=$(echo "$1" | tr '@' '_')
    asked=$1
    transfer=$2
    meant=$3
    shift 3
    decode "$name" "$@" --vcd-fault "$asked"
    check "$name" 1 "$@"
    at=$(sample "$name" "$transfer")
    one_finding "$name" "$transfer" "$at" "$meant"
}
write_of() { sed -n "$(($1 + 1))p" "$work/writes"; }

# The sensor refuses the last byte, in the start-up and in the frames.
fault nack@3 3 "not acknowledged (data byte 4)" "$@"
fault "nack@$((writes + 1))" $((writes + 1)) "not acknowledged (data byte 4)" "$@"
# The first pause at half its length, measured before the write after it.
before=$(awk '/^pause / { print n + 0; exit } /^i2ctransfer/ { n++ }' "$work/startup.sh")
asked=$(awk '/^pause / { printf "%g", $2 * 1000; exit }' "$work/startup.sh")
fault short-pause@0 "$before" \
    "pause before it * ms from the end of transfer $((before - 1)), the driver asked $asked ms" "$@"
# A value changed (every bit inverted) and a write dropped, in the start-up.
write=$(write_of 5)
fault value@5 5 "${write% *} = $(printf '0x%04X' $((~${write#* } & 0xFFFF))) differs, the driver wrote ${write#* } (start-up write 5)" "$@"
write=$(write_of 7)
fault drop@7 7 "missing before it: ${write% *} = ${write#* } (start-up write 7)" "$@"
# A write of the line length, as the start-up left it, amid the frames.
line_length=$(awk '$1 == "0x300C" { v = $2 } END { print v }' "$work/writes")
fault "outside@$((writes + 1))" $((writes + 1)) \
    "0x300C = $line_length written, not a register of the sync table" "$@"
