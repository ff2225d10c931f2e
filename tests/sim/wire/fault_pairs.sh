#!/bin/sh
# SPDX-License-Identifier: MIT
# fault_pairs.sh WORKDIR AR0330-SIM SHAPE-BUS
# Environment: as wire_lib.sh says.
# Two faults on one transfer, and a refused byte where the host stops, on
# the session's bus of 1920x1080 laid out as a controller's at 400 kHz on an
# 8 MHz grid and decoded by sigrok's own I2C decoder: each fault one finding,
# at the transfer it was put on. The start-up pauses 34 ms before its write 5
# (pause 2) and 30 ms before its write 43 (pause 4).
set -eu

work=$1
sim=$2
shaper=$3
. "$(dirname "$0")/wire_lib.sh"
wire_setup
shape="--rate 8e6 --bus 402800 --low 0.64 --hold 300 --jitter 40"

# pair NAME KIT-FAULT SHAPE-FAULT TRANSFER FINDING...: the session with the
# kit's fault ("-" none) laid out with the shape's, decoded and checked: the
# findings are FINDING... (a "*" in one stands for the figure measured), all
# at TRANSFER and its first sample.
pair() {
    name=$1
    kit=$2
    faulted=$3
    transfer=$4
    shift 4
    fault=""
    [ "$kit" = - ] || fault="--vcd-fault $kit"
    # shellcheck disable=SC2086 # the fault's option and its value
    run_sim --size 1920x1080 --frames 4 --vcd "$work/$name.clean.vcd" $fault >/dev/null ||
        fail "$name: ar0330-sim --vcd failed"
    # shellcheck disable=SC2086 # the shape's options are words
    ${AR0330_SIM_EMULATOR:-} "$shaper" "$work/$name.clean.vcd" "$work/$name.vcd" $shape $faulted ||
        fail "$name: shape_bus failed"
    sigrok-cli -I vcd -i "$work/$name.vcd" -P i2c:scl=SCL:sda=SDA -A i2c \
        --protocol-decoder-samplenum >"$work/$name.txt" || fail "$name: sigrok-cli failed"
    status=0
    run_sim wire --size 1920x1080 "$work/$name.txt" --samplerate 8M >"$work/$name.report" \
        2>"$work/$name.err" || status=$?
    [ "$status" -eq 1 ] || { cat "$work/$name.report" "$work/$name.err" >&2; fail "$name: exit status $status"; }
    at=$(awk -v want="$transfer" '$3 == "Start" && NF == 3 { if (n++ == want) { split($1, r, "-"); print r[1]; exit } }' \
        "$work/$name.txt")
    grep '^  ' "$work/$name.report" >"$work/$name.found" || true
    [ "$(wc -l <"$work/$name.found")" -eq $# ] || { cat "$work/$name.report" >&2; fail "$name: not $# findings"; }
    for meant; do
        head=${meant%%\**}
        tail=${meant#*\*}
        [ "$head" != "$meant" ] || tail=""
        found=$(head -n 1 "$work/$name.found")
        case $found in
            "  transfer $transfer at sample $at ("*" ms): $head"*"$tail") ;;
            *) cat "$work/$name.report" >&2; fail "$name: not '$meant' at transfer $transfer, sample $at" ;;
        esac
        sed -i 1d "$work/$name.found"
        echo "$name: $found"
    done
}

pair nack-after-short-pause short-pause@4 "--refuse 43:2" 43 \
    "pause before it * ms from the end of transfer 42, the driver asked 30 ms" \
    "not acknowledged (data byte 2)"
pair nack-after-pause - "--refuse 43:0" 43 "not acknowledged (address)"
pair nack-in-a-burst - "--refuse 47:3" 47 "not acknowledged (data byte 3)"
pair value-after-short-pause short-pause@2 "--flip 5" 5 \
    "pause before it * ms from the end of transfer 4, the driver asked 34 ms" \
    "0x3064 = 0xE7FD differs, the driver wrote 0x1802 (start-up write 5)"
echo "PASS"
