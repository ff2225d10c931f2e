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
session_options="--bus-speed $3"
shift 3
. "$(dirname "$0")/wire_lib.sh"
wire_setup
wire_rate=10M

round_trip_clean "$@"
round_trip_faults "$@"
