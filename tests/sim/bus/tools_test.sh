#!/bin/sh
# SPDX-License-Identifier: MIT
# tools_test.sh WORKDIR EXPECTED_DIR
# Environment: as replay_lib.sh says.
# The standard i2c-tools on the simulated bus, as on a board: i2cdetect finds
# the sensor alone, i2cset writes through SMBus, and another chip version at
# the address is what a chip check reads.
set -eu
. "$(dirname "$0")/../common/replay_lib.sh"

work=$1
expected=$2
replay_require_tools
replay_setup "$work"
state=$work/board.state

replay_exec "$state" i2cdetect -y 0 >"$work/i2cdetect.out" 2>"$work/i2cdetect.err" ||
    fail "i2cdetect failed: $(cat "$work/i2cdetect.err")"
if ! cmp -s "$expected/i2cdetect.expected" "$work/i2cdetect.out"; then
    echo "FAIL: i2cdetect -y 0 shows otherwise:" >&2
    diff "$expected/i2cdetect.expected" "$work/i2cdetect.out" >&2 || true
    exit 1
fi
[ ! -s "$work/i2cdetect.err" ] || fail "i2cdetect warned: $(cat "$work/i2cdetect.err")"
echo "i2cdetect -y 0: the sensor at 0x10 and nothing else"

# An I2C block write: the command byte is the high byte of the address.
replay_exec "$state" i2cset -y 0 0x10 0x30 0x12 0x05 0x14 i
got=$(replay_exec "$state" i2ctransfer -y 0 w2@0x10 0x30 0x12 r2)
[ "$got" = "0x05 0x14" ] || fail "after i2cset, 0x3012 reads '$got'"
# A word write goes low byte first: the command and the word's low byte make
# the address 0x3060, its high byte is half a value, dropped. Read back as a
# word (the command alone, then two bytes from 0x3060), the value comes low
# byte first too.
replay_exec "$state" i2cset -y 0 0x10 0x30 0x60 0x00 0x12 i
got=$(replay_exec "$state" i2cset -y -r 0 0x10 0x30 0xAB60 w 2>&1)
[ "$got" = "Warning - data mismatch - wrote 0xab60, read back 0x1200" ] ||
    fail "a word write and its read-back: '$got'"
got=$(replay_exec "$state" i2ctransfer -y 0 w2@0x10 0x30 0x60 r2)
[ "$got" = "0x00 0x12" ] || fail "the word write changed 0x3060 to '$got'"
echo "i2cset: block and word writes as the kernel sends them"

# The chip version, and another chip at the address.
got=$(replay_exec "$state" i2ctransfer -y 0 w2@0x10 0x30 0x00 r2)
[ "$got" = "0x26 0x04" ] || fail "the chip version reads '$got'"
got=$(AR0330_SIM_CHIP_VERSION=0x2605 replay_exec "$state" i2ctransfer -y 0 w2@0x10 0x30 0x00 r2)
[ "$got" = "0x26 0x05" ] || fail "with AR0330_SIM_CHIP_VERSION=0x2605 the chip version reads '$got'"
for bad in 2604 0x260 0x26045 0xZZZZ; do
    status=0
    AR0330_SIM_CHIP_VERSION=$bad replay_exec "$state" i2ctransfer -y 0 w2@0x10 0x30 0x00 r2 \
        >/dev/null 2>"$work/version.err" || status=$?
    [ "$status" -eq 1 ] || fail "AR0330_SIM_CHIP_VERSION=$bad: i2ctransfer exited $status, not 1"
    [ "$(grep -c "^ar0330 simulated bus: AR0330_SIM_CHIP_VERSION=$bad: " "$work/version.err")" -eq 1 ] ||
        fail "AR0330_SIM_CHIP_VERSION=$bad: $(cat "$work/version.err")"
done
echo "another chip version: read at 0x3000; bad values refused"
