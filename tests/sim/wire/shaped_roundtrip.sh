#!/bin/sh
# SPDX-License-Identifier: MIT
# shaped_roundtrip.sh WORKDIR AR0330-SIM SHAPE-BUS RATE DOWNSAMPLE FAULTS SHAPE-OPTIONS -- OPTION...
# Environment: as wire_lib.sh says.
# The simulated session's bus (ar0330-sim --vcd), laid out again as a real
# bus on a real analyser's grid (SHAPE-BUS, the test's shape_bus, with
# SHAPE-OPTIONS, one word of options joined by ",", and --rate RATE), decoded
# by sigrok's own I2C decoder (through its VCD input's downsampling when
# DOWNSAMPLE is more than 1) and checked with ar0330-sim wire at the rate the
# decoder saw: the clean capture must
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
wire_setup
wire_rate=$(awk -v r="$rate" -v d="$downsample" 'BEGIN { printf "%.6f", r / d }')
# shellcheck disable=SC2086 # the shape's options are words
shape_dump() { ${AR0330_SIM_EMULATOR:-} "$shaper" "$1" "$2" --rate "$rate" $shape; }
wire_shape=shape_dump
[ "$downsample" -le 1 ] || sigrok_input="vcd:downsample=$downsample"

round_trip_clean "$@"
# Another device on the bus is counted, not checked.
case " $shape " in
    *" --others "*) grep -q '^other        [1-9]' "$work/clean.report" ||
        { cat "$work/clean.report" >&2; fail "clean: the other device's transfers not seen"; } ;;
esac
round_trip_faults "$@"
