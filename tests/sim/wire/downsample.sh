#!/bin/sh
# SPDX-License-Identifier: MIT
# downsample.sh WORKDIR AR0330-SIM SHAPE-BUS OPTION...
# Environment: as wire_lib.sh says.
# ar0330-sim wire decodes a dump finer than its edges need at a coarser rate,
# through the installed sigrok-cli: the session's dump written at 1 ns
# reports exactly as the same dump at 100 ns (every edge on that grid, so
# the factor 100 keeps their times); a shaped 100 kHz bus on a 100 MHz grid
# with jitter, clean and with each fault, gets the verdict and the findings
# of its full-rate decode (--downsample 1). A factor by hand is taken where
# it keeps the edges apart and refused where it does not, and refused for
# decoder text and a session file, each with one line and exit 2.
set -eu

work=$1
sim=$2
shaper=$3
shift 3
. "$(dirname "$0")/wire_lib.sh"
wire_setup

# decoding NAME DUMP LINE: what standard error says of DUMP, after its channels.
decoding() {
    grep -qxF "ar0330-sim: decoding '$work/$2' with sigrok-cli, channels SCL and SDA (the default), at $3" \
        "$work/$1.err" || { cat "$work/$1.err" >&2; fail "$1: not decoded at $3"; }
}

# The session's dump in steps of 100 ns, and the same written at 1 ns.
run_sim "$@" --frames 8 --vcd "$work/bus.vcd" >/dev/null || fail "run --vcd failed"
awk '/^\$timescale/ { print "$timescale 1 ns $end"; next }
     /^#/ { printf "#%s00\n", substr($0, 2); next } { print }' "$work/bus.vcd" >"$work/fine.vcd"
wire bus 0 "$@" "$work/bus.vcd"
decoding bus bus.vcd "10 MHz as the capture says"
wire fine 0 "$@" "$work/fine.vcd"
decoding fine fine.vcd "10 MHz, downsampled by 100 from the capture's 1000 MHz as its edges allow (closest edges 10 samples apart, SCL high or low 50 samples or more)"
tail -n +2 "$work/bus.out" >"$work/bus.body"
tail -n 4 "$work/bus.out" >"$work/bus.summary"
tail -n +2 "$work/fine.out" | cmp -s - "$work/bus.body" ||
    { diff "$work/bus.out" "$work/fine.out" >&2 || true; fail "fine: the report differs from the 100 ns dump's"; }

# A factor by hand: up to the closest edges' distance (10 samples), no more.
wire by_hand 0 "$@" "$work/bus.vcd" --downsample 10
decoding by_hand bus.vcd "1 MHz, downsampled by 10 from the capture's 10 MHz as asked (closest edges 1 sample apart, SCL high or low 5 samples or more)"
tail -n 4 "$work/by_hand.out" | cmp -s - "$work/bus.summary" ||
    { cat "$work/by_hand.out" >&2; fail "by_hand: the summary differs from the full rate's"; }
wire too_coarse 2 "$@" "$work/bus.vcd" --downsample 11
one_line too_coarse "ar0330-sim: '$work/bus.vcd': its closest edges are 10 samples apart: --downsample 11 would put two on one sample (at most 10)"
wire zero 2 "$@" "$work/bus.vcd" --downsample 0
sigrok-cli -I vcd -i "$work/bus.vcd" -P i2c:scl=SCL:sda=SDA -A i2c --protocol-decoder-samplenum \
    >"$work/bus.txt" || fail "sigrok-cli -P i2c failed"
wire text 2 "$@" "$work/bus.txt" --samplerate 10M --downsample 2
one_line text "ar0330-sim: '$work/bus.txt' is decoder output already: --downsample divides the rate a VCD or a Saleae export is decoded at"
sigrok-cli -I vcd -i "$work/bus.vcd" -o "$work/bus.sr" || fail "sigrok-cli -o bus.sr failed"
wire session 2 "$@" "$work/bus.sr" --downsample 1
one_line session "ar0330-sim: '$work/bus.sr' is a session file: sigrok-cli downsamples a VCD or a Saleae export, not a session"

# A shaped bus with jitter on a fine grid: the factor its edges allow moves
# each edge by less than a sample, and the verdict and the findings (but for
# their samples and the figures measured) are those of the full rate.
startup_counts "$@"
for fault in clean nack@3 short-pause@0 value@5 drop@7 "outside@$((writes + 2))" "nack@$((writes + 1))"; do
    fault_name=$(echo "$fault" | tr '@-' '__')
    injected=""
    [ "$fault" = clean ] || injected="--vcd-fault $fault"
    # shellcheck disable=SC2086 # the fault's option is two words or none
    run_sim "$@" --frames 8 --vcd "$work/$fault_name.session.vcd" $injected >/dev/null ||
        fail "$fault_name: run --vcd failed"
    ${AR0330_SIM_EMULATOR:-} "$shaper" "$work/$fault_name.session.vcd" "$work/$fault_name.vcd" --rate 100e6 \
        --bus 99300 --hold 1000 --jitter 100 --others || fail "$fault_name: shaping the dump failed"
    want=1
    [ "$fault" = clean ] && want=0
    wire "$fault_name" "$want" "$@" "$work/$fault_name.vcd"
    grep -q "^ar0330-sim: decoding .*, downsampled by [0-9]* from the capture's 100 MHz as its edges allow" \
        "$work/$fault_name.err" || { cat "$work/$fault_name.err" >&2; fail "$fault_name: not downsampled"; }
    wire "$fault_name.full" "$want" "$@" "$work/$fault_name.vcd" --downsample 1
    for run in "$fault_name" "$fault_name.full"; do
        sed -e 1d -e 's/ at sample [0-9]* ([0-9.]* ms)//' -e 's/[0-9][0-9]*\.[0-9]* ms/* ms/g' \
            "$work/$run.out" >"$work/$run.findings"
    done
    cmp -s "$work/$fault_name.findings" "$work/$fault_name.full.findings" ||
        { diff "$work/$fault_name.full.out" "$work/$fault_name.out" >&2 || true; fail "$fault_name: downsampled, not the full rate's findings"; }
    echo "$fault_name: $(grep '^findings' "$work/$fault_name.out"), $(sed -n 's/.*\(downsampled by [0-9]*\).*/\1/p' "$work/$fault_name.err")"
done
echo "PASS"
