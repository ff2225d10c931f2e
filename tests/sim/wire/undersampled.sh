#!/bin/sh
# SPDX-License-Identifier: MIT
# undersampled.sh WORKDIR AR0330-SIM SHAPE-BUS GRID NEEDS SHAPE-OPTIONS -- OPTION...
# Environment: as wire_lib.sh says.
# The session's bus laid out as a real bus (SHAPE-BUS with SHAPE-OPTIONS, one
# word joined by ",") on an analyser's grid too coarse to read it safely. In
# every form the kit reads (the decoder's text, also piped into --live, the
# dump, the session file sigrok-cli makes of it) the check gives no verdict:
# exit status 2 and one line saying how many samples a period of SCL it found
# on the grid GRID (as the line writes it, "1.6 MHz") and the rate it needs
# (NEEDS, a pattern: "2.2[0-9] MHz"); no report.
set -eu

work=$1
sim=$2
shaper=$3
grid=$4
needs=$5
shape=$(echo "$6" | tr ',' ' ')
shift 6
[ "${1:-}" = "--" ] && shift
. "$(dirname "$0")/wire_lib.sh"
wire_setup

run_sim "$@" --frames 2 --vcd "$work/clean.vcd" >/dev/null || fail "ar0330-sim --vcd failed"
# shellcheck disable=SC2086 # the shape's options are words
${AR0330_SIM_EMULATOR:-} "$shaper" "$work/clean.vcd" "$work/bus.vcd" $shape || fail "shape_bus failed"
sigrok-cli -I vcd -i "$work/bus.vcd" -o "$work/bus.sr" || fail "sigrok-cli -o failed"
sigrok-cli -I vcd -i "$work/bus.vcd" -P i2c:scl=SCL:sda=SDA -A i2c --protocol-decoder-samplenum \
    >"$work/bus.txt" || fail "sigrok-cli -P i2c failed"
# The rate the decoder saw: the dump's time unit.
rate=$(sigrok-cli -i "$work/bus.sr" --show | awk '/^Samplerate:/ { print $2 }')

# refused NAME ARG...: ar0330-sim wire ARG... exits 2 with the one line, and
# writes no report (a live check its first line alone).
refused() {
    name=$1
    shift
    status=0
    run_sim wire "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
    [ "$status" -eq 2 ] || { cat "$work/$name.out" "$work/$name.err" >&2; fail "$name: exit status $status, not 2"; }
    line=$(grep '^ar0330-sim: ' "$work/$name.err" | grep -v '^ar0330-sim: decoding ')
    # shellcheck disable=SC2027 # NEEDS is a pattern
    case $line in
        *": too coarse to read the bus safely: "[0-9]*.[0-9]" samples a period of SCL's clock ("*", on a grid of $grid), where it takes 5.5: sample at "$needs" or faster") ;;
        *) cat "$work/$name.err" >&2; fail "$name: not the line of a capture too coarse" ;;
    esac
    [ "$(echo "$line" | wc -l)" -eq 1 ] || fail "$name: more than one line"
    grep -qv '^AR0330 bus capture .* live at ' "$work/$name.out" && fail "$name: a report on standard output"
    echo "$name: ${line#*: *: }"
}
refused text "$@" "$work/bus.txt" --samplerate "$rate"
refused vcd "$@" "$work/bus.vcd"
refused sr "$@" "$work/bus.sr"
status=0
run_sim wire "$@" - --samplerate "$rate" --live <"$work/bus.txt" >"$work/live.out" 2>"$work/live.err" ||
    status=$?
[ "$status" -eq 2 ] || fail "live: exit status $status, not 2"
grep -q ': too coarse to read the bus safely: ' "$work/live.err" || fail "live: not the line of a capture too coarse"
[ "$(wc -l <"$work/live.out")" -eq 1 ] || { cat "$work/live.out" >&2; fail "live: more than its first line"; }
echo "PASS"
