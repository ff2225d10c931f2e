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
# line and exit 2, and so do swapped lines and decoder text without its
# sample numbers.
set -eu

work=$1
sim=$2
shift 2
. "$(dirname "$0")/wire_lib.sh"
wire_setup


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
head -n 1 "$work/live.out" | grep -qx "AR0330 bus capture '-' live at 10 MHz, against image mode 1 (2M 1080p), linear" ||
    fail "live: the report does not begin with what it checks: $(head -n 1 "$work/live.out")"
tail -n +2 "$work/live.out" | cmp -s - "$work/text.body" ||
    fail "live: the report differs from the saved check's: $(cat "$work/live.out")"
wire named 0 "$@" --scl D0 --sda D1 "$work/d01.sr"
wire agreed 0 "$@" --samplerate 10M "$work/bus.sr"

wire nack 1 "$@" "$work/nack.sr"
grep -q "^  transfer 20 at sample [0-9]* ([0-9.]* ms): not acknowledged" "$work/nack.out" ||
    fail "nack.sr: the NACK not found: $(cat "$work/nack.out")"
grep -qx "findings     1" "$work/nack.out" || fail "nack.sr: not the one finding"

wire disagree 2 "$@" --samplerate 8M "$work/bus.sr"
one_line disagree "ar0330-sim: '$work/bus.sr': sample rate 8 MHz asked, but the capture was sampled at 10 MHz"
# Both names on one channel: the decode holds no transfer, and the channels
# to check are the ones the options named, not the decoder's.
# (Standard error says first which channels it decoded.)
wire one_channel 2 "$@" --scl SCL --sda SCL "$work/bus.sr"
[ "$(tail -n 1 "$work/one_channel.err")" = "ar0330-sim: sigrok-cli's output for $work/bus.sr:1: no I2C transfer in the decoder's output (check the channels named by --scl and --sda)" ] ||
    { cat "$work/one_channel.err" >&2; fail "one_channel: not the line naming --scl and --sda"; }
[ ! -s "$work/one_channel.out" ] || fail "one_channel: something on standard output"
# SCL and SDA swapped: the decoder finds starts, and every "transfer" stops
# after its address.
wire swapped 2 "$@" --scl SDA --sda SCL "$work/bus.sr"
tail -n 1 "$work/swapped.err" | grep -q "^ar0330-sim: sigrok-cli's output for $work/bus.sr:[0-9]*: no I2C transfer with a data byte to its stop, though the decoder found [0-9]* starts: SCL and SDA may be swapped (check the channels named by --scl and --sda)$" ||
    { cat "$work/swapped.err" >&2; fail "swapped: not the line suggesting SCL and SDA swapped"; }
[ ! -s "$work/swapped.out" ] || fail "swapped: something on standard output"
# The decoder's text without its sample numbers, as sigrok-cli prints it by
# default.
sigrok-cli -I vcd -i "$work/bus.vcd" -P i2c:scl=SCL:sda=SDA -A i2c >"$work/plain.txt" ||
    fail "sigrok-cli -P i2c failed"
wire plain 2 "$@" "$work/plain.txt" --samplerate 10M
one_line plain "ar0330-sim: $work/plain.txt:1: a decoder line without its sample numbers: ask sigrok-cli for them with --protocol-decoder-samplenum"
# Rates as sigrok-cli takes them: k, M and G in either case.
for asked in 10m 10000k 0.01G 0.01g; do
    wire "agreed-$asked" 0 "$@" --samplerate "$asked" "$work/bus.sr"
done
printf 'PK\003\004 not a session\n' >"$work/bad.sr"
wire bad 2 "$@" "$work/bad.sr"
tail -n 1 "$work/bad.err" | grep -q "^ar0330-sim: sigrok-cli failed (exit status [0-9]*)" ||
    { cat "$work/bad.err" >&2; fail "bad.sr: not the decoder's failure"; }
echo "PASS"
