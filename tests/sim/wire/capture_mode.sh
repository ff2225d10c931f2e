#!/bin/sh
# SPDX-License-Identifier: MIT
# capture_mode.sh WORKDIR AR0330-SIM
# Environment: as wire_lib.sh says.
# The capture's own mode, through sigrok's decoder on the session's dump:
# without a mode asked, wire names the start-up the capture holds and whether
# its frames are WDR, and passes it; a capture of another image mode than the
# one asked is one finding naming the start-up it holds; WDR frames against a
# linear request and linear frames against WDR are one finding each.
set -eu

work=$1
sim=$2
. "$(dirname "$0")/wire_lib.sh"
require_tool sigrok-cli sigrok-cli
rm -rf "$work"
mkdir -p "$work"
wire_rate=10M

decode lin --size 1920x1080
decode m1536 --size 2048x1536
decode m1296 --size 2304x1296
decode wdr --size 1920x1080 --wdr 2to1-full
decode wdr1296 --size 2304x1296 --wdr 2to1-half

# mode_line NAME LINE: the report's second line is LINE, and no finding.
mode_line() {
    sed -n 2p "$work/$1.report" | grep -qxF "$2" || { cat "$work/$1.report" >&2; fail "$1: not '$2'"; }
    grep -qxF "findings     0" "$work/$1.report" || fail "$1: findings"
    sed -n 1p "$work/$1.report" | grep -q ", against the start-up it holds$" || fail "$1: header"
}
check lin 0
mode_line lin "mode: the capture's start-up is sensor_init_2M_1080p (image mode 1 (2M 1080p)); its frames are linear"
check m1536 0
mode_line m1536 "mode: the capture's start-up is sensor_init_3M_1536p (image mode 2 (3M 1536p)) (its writes are also those of sensor_init_3M_1296p); its frames are linear"
# The two 3M start-ups write the same; the line rate of the frames tells them apart.
check m1296 0
mode_line m1296 "mode: the capture's start-up is sensor_init_3M_1296p (image mode 3 (3M 1296p)) (its writes are also those of sensor_init_3M_1536p; its frame period is this one's); its frames are linear"
check wdr 0
mode_line wdr "mode: the capture's start-up is sensor_init_2M_1080p (image mode 1 (2M 1080p)); its frames are WDR"
check wdr1296 0
mode_line wdr1296 "mode: the capture's start-up is sensor_init_3M_1296p (image mode 3 (3M 1296p)) (its writes are also those of sensor_init_3M_1536p; its frame period is this one's); its frames are WDR"

# only_finding NAME TEXT: the report's one finding begins with TEXT.
only_finding() {
    [ "$(grep -c '^  ' "$work/$1.report")" -eq 1 ] || { cat "$work/$1.report" >&2; fail "$1: not one finding"; }
    grep -q "^  $2" "$work/$1.report" || { cat "$work/$1.report" >&2; fail "$1: not '$2'"; }
    grep -qxF "findings     1" "$work/$1.report" || fail "$1: findings"
    echo "$1: $(grep '^  ' "$work/$1.report")"
}
# The mode asked and held: no finding, whichever way it is asked.
check lin 0 --size 1920x1080
check wdr 0 --wdr 2to1-full
check m1296 0 --size 2304x1296
check m1536 0 --sequence sensor_init_3M_1536p --size 2048x1536
# Another image mode, both ways.
cp "$work/m1536.txt" "$work/m1536-as-1080.txt"
check m1536-as-1080 1 --size 1920x1080
only_finding m1536-as-1080 "at the start of the capture: the start-up is sensor_init_3M_1536p (image mode 2 (3M 1536p)) (its writes are also those of sensor_init_3M_1296p), not the one of image mode 1 (2M 1080p), linear, which was asked; judged as sensor_init_3M_1536p"
cp "$work/lin.txt" "$work/lin-as-1536.txt"
check lin-as-1536 1 --size 2048x1536
only_finding lin-as-1536 "at the start of the capture: the start-up is sensor_init_2M_1080p (image mode 1 (2M 1080p)), not the one of image mode 2 (3M 1536p), linear, which was asked"
cp "$work/lin.txt" "$work/lin-as-mipi.txt"
check lin-as-mipi 1 --sequence sensor_init_3M_1296p_mipi --size 2304x1296
only_finding lin-as-mipi "at the start of the capture: the start-up is sensor_init_2M_1080p"
# Linear frames against WDR, and WDR frames against linear, either WDR mode.
for wdr in 2to1-full 2to1-half; do
    cp "$work/lin.txt" "$work/lin-as-$wdr.txt"
    check "lin-as-$wdr" 1 --wdr "$wdr"
    only_finding "lin-as-$wdr" "transfer [0-9]* at sample [0-9]* ([0-9.]* ms): the integration time goes down three times in a row: these are not WDR frames"
done
cp "$work/wdr.txt" "$work/wdr-as-linear.txt"
check wdr-as-linear 1 --wdr none
only_finding wdr-as-linear "transfer [0-9]* at sample [0-9]* ([0-9.]* ms): the integration time swings long and short frame by frame ([0-9]*, [0-9]*, [0-9]*, [0-9]* lines): these are WDR frames, where the mode is linear"
