#!/bin/sh
# SPDX-License-Identifier: MIT
# saved_capture.sh WORKDIR AR0330-SIM OPTION...
# Environment: as wire_lib.sh says.
# ar0330-sim wire in one command on saved captures, through the installed
# sigrok-cli: the session's dump (run --vcd) and the session file sigrok-cli
# makes of it (-o x.sr) report as the decoder's text does, and so does the
# decoder piped into the live check; an analyser's
# D0/D1 names are the default after SCL/SDA; a fault is found through the
# session file; a sample rate that disagrees with the capture's, channels
# that hold no transfer and a session file sigrok cannot read each get one
# line and exit 2.
set -eu

work=$1
sim=$2
shift 2
. "$(dirname "$0")/wire_lib.sh"
require_tool sigrok-cli sigrok-cli
rm -rf "$work"
mkdir -p "$work"

# wire NAME STATUS ARG...: ar0330-sim wire ARG..., its exit status STATUS.
wire() {
    name=$1
    want=$2
    shift 2
    status=0
    run_sim wire "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
    [ "$status" -eq "$want" ] ||
        { cat "$work/$name.out" "$work/$name.err" >&2; fail "$name: exit status $status, not $want"; }
}

run_sim "$@" --frames 8 --vcd "$work/bus.vcd" >/dev/null || fail "run --vcd failed"
run_sim "$@" --frames 8 --vcd "$work/nack.vcd" --vcd-fault nack@20 >/dev/null ||
    fail "run --vcd --vcd-fault failed"
sigrok-cli -I vcd -i "$work/bus.vcd" -o "$work/bus.sr" || fail "sigrok-cli -o bus.sr failed"
sigrok-cli -I vcd -i "$work/nack.vcd" -o "$work/nack.sr" || fail "sigrok-cli -o nack.sr failed"
# shellcheck disable=SC2016 # $end is the dump's keyword
sed -e 's/ SCL \$end/ D0 $end/' -e 's/ SDA \$end/ D1 $end/' "$work/bus.vcd" >"$work/d01.vcd"
sigrok-cli -I vcd -i "$work/d01.vcd" -o "$work/d01.sr" || fail "sigrok-cli -o d01.sr failed"
sigrok-cli -I vcd -i "$work/bus.vcd" -P i2c:scl=SCL:sda=SDA -A i2c --protocol-decoder-samplenum \
    >"$work/bus.txt" || fail "sigrok-cli -P i2c failed"

# The decoder's text, the dump and the session file: the same report but for
# the file's name.
wire text 0 "$@" "$work/bus.txt" --samplerate 10M
tail -n +2 "$work/text.out" >"$work/text.body"
for capture in bus.vcd bus.sr d01.sr; do
    wire "$capture" 0 "$@" "$work/$capture"
    head -n 1 "$work/$capture.out" | grep -q "^AR0330 bus capture '$work/$capture' at 10 MHz: " ||
        fail "$capture: report's first line: $(head -n 1 "$work/$capture.out")"
    tail -n +2 "$work/$capture.out" | cmp -s - "$work/text.body" ||
        fail "$capture: the report differs from the decoder text's"
    channels="SCL and SDA"
    [ "$capture" = d01.sr ] && channels="D0 and D1"
    grep -qx "ar0330-sim: decoding '$work/$capture' with sigrok-cli, channels $channels (the default), at 10 MHz as the capture says" \
        "$work/$capture.err" || { cat "$work/$capture.err" >&2; fail "$capture: channels not said"; }
done
# The decoder piped into the live check: the summary as the saved check's.
status=0
sigrok-cli -I vcd -i "$work/bus.vcd" -P i2c:scl=SCL:sda=SDA -A i2c --protocol-decoder-samplenum |
    run_sim wire "$@" - --samplerate 10M --live >"$work/live.out" 2>"$work/live.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/live.out" "$work/live.err" >&2; fail "live: exit status $status"; }
tail -n 4 "$work/text.out" | cmp -s - "$work/live.out" ||
    fail "live: the summary differs from the saved check's: $(cat "$work/live.out")"
wire named 0 "$@" --scl D0 --sda D1 "$work/d01.sr"
wire agreed 0 "$@" --samplerate 10M "$work/bus.sr"

wire nack 1 "$@" "$work/nack.sr"
grep -q "^  transfer 20 at sample [0-9]* ([0-9.]* ms): not acknowledged" "$work/nack.out" ||
    fail "nack.sr: the NACK not found: $(cat "$work/nack.out")"
grep -qx "findings     1" "$work/nack.out" || fail "nack.sr: not the one finding"

# one_line NAME LINE: the run's standard error ends with LINE, its output is empty.
one_line() {
    [ "$(tail -n 1 "$work/$1.err")" = "$2" ] ||
        { cat "$work/$1.err" >&2; fail "$1: not the line '$2'"; }
    [ "$(grep -c '^ar0330-sim: ' "$work/$1.err")" -eq 1 ] || fail "$1: more than one line"
    [ ! -s "$work/$1.out" ] || fail "$1: something on standard output"
}
wire disagree 2 "$@" --samplerate 8M "$work/bus.sr"
one_line disagree "ar0330-sim: '$work/bus.sr': sample rate 8000000 Hz asked, but the capture was sampled at 10000000 Hz"
# Both names on one channel: the decode holds no transfer, and the channels
# to check are the ones the options named, not the decoder's.
# (Standard error says first which channels it decoded.)
wire one_channel 2 "$@" --scl SCL --sda SCL "$work/bus.sr"
[ "$(tail -n 1 "$work/one_channel.err")" = "ar0330-sim: sigrok-cli's output for $work/bus.sr:1: no I2C transfer in the decoder's output (check the channels named by --scl and --sda)" ] ||
    { cat "$work/one_channel.err" >&2; fail "one_channel: not the line naming --scl and --sda"; }
[ ! -s "$work/one_channel.out" ] || fail "one_channel: something on standard output"
printf 'PK\003\004 not a session\n' >"$work/bad.sr"
wire bad 2 "$@" "$work/bad.sr"
tail -n 1 "$work/bad.err" | grep -q "^ar0330-sim: sigrok-cli failed (exit status [0-9]*)" ||
    { cat "$work/bad.err" >&2; fail "bad.sr: not the decoder's failure"; }
echo "PASS"
