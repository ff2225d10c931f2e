#!/bin/sh
# SPDX-License-Identifier: MIT
# cut_capture.sh WORKDIR AR0330-SIM SHAPE-BUS OPTION...
# Environment: as wire_lib.sh says.
# Captures cut inside a transfer, as an analyser stops where its buffer is
# full: the session's bus laid out as a real bus on an 8 MHz grid
# (shape_bus), recorded up to the middle of the third write of the first
# frame's burst (of four writes: every register of the sync table), and from
# the middle of its first write to the middle of its fourth. Each is checked in every
# form the kit reads, the decoder's text (a file, and piped into --live), the
# dump and the session file sigrok-cli makes of it (each also with --live):
# the cut transfer is named among the report's first lines and not judged,
# everything else is, with the same findings and summary in every form.
set -eu

work=$1
sim=$2
shaper=$3
shift 3
. "$(dirname "$0")/wire_lib.sh"
wire_setup
rate=8000000
shape="--rate $rate --bus 402800 --low 0.64 --hold 300 --jitter 40"

run_sim "$@" --frames 8 --vcd "$work/clean.vcd" >"$work/session" || fail "ar0330-sim --vcd failed"
# shellcheck disable=SC2086 # the shape's options are words
${AR0330_SIM_EMULATOR:-} "$shaper" "$work/clean.vcd" "$work/whole.vcd" $shape ||
    fail "shape_bus failed"
decode() {
    sigrok-cli -I vcd -i "$work/$1.vcd" -P i2c:scl=SCL:sda=SDA -A i2c \
        --protocol-decoder-samplenum >"$work/$1.txt" || fail "$1: sigrok-cli failed"
}
decode whole
# seconds_into N: the middle of transfer N of the whole capture, in seconds.
seconds_into() {
    awk -v want="$1" -v rate="$rate" '
        $3 == "Start" && NF == 3 { split($1, r, "-"); if (n++ == want) from = r[1] }
        $3 == "Stop" && from != "" { split($1, r, "-"); printf "%.9f", (from + r[1]) / 2 / rate; exit }
    ' "$work/whole.txt"
}
startup_counts "$@"

# wire_body NAME STATUS ARG...: wire, and $work/NAME.body its report from its
# findings on.
wire_body() {
    wire "$@"
    grep -v '^AR0330 bus capture \|^the capture begins inside ' "$work/$1.out" >"$work/$1.body"
}

# forms CUT STATUS LIVE-STATUS: the capture CUT in every form, each with the
# same body as the decoder text's; the live forms alike among themselves
# (a live check takes a capture without its start-up for one attached to a
# running camera).
forms() {
    cut=$1
    judged=$2
    live=$3
    shift 3
    sigrok-cli -I vcd -i "$work/$cut.vcd" -o "$work/$cut.sr" || fail "$cut: sigrok-cli -o failed"
    decode "$cut"
    wire_body "$cut.text" "$judged" "$@" "$work/$cut.txt" --samplerate 8M
    wire_body "$cut.vcd" "$judged" "$@" "$work/$cut.vcd"
    wire_body "$cut.sr" "$judged" "$@" "$work/$cut.sr"
    status=0
    run_sim wire "$@" - --samplerate 8M --live <"$work/$cut.txt" >"$work/$cut.pipe.out" \
        2>"$work/$cut.pipe.err" || status=$?
    [ "$status" -eq "$live" ] || fail "$cut: piped into --live, exit status $status, not $live"
    grep -v '^AR0330 bus capture ' "$work/$cut.pipe.out" >"$work/$cut.pipe.body"
    wire_body "$cut.vcd-live" "$live" "$@" "$work/$cut.vcd" --live
    wire_body "$cut.sr-live" "$live" "$@" "$work/$cut.sr" --live
    for form in vcd sr; do
        cmp -s "$work/$cut.$form.body" "$work/$cut.text.body" ||
            { diff "$work/$cut.text.body" "$work/$cut.$form.body" >&2; fail "$cut: the $form's report differs"; }
        cmp -s "$work/$cut.$form-live.body" "$work/$cut.pipe.body" ||
            { diff "$work/$cut.pipe.body" "$work/$cut.$form-live.body" >&2; fail "$cut: the $form's live report differs"; }
    done
}

# Cut inside the burst's third write: judged, and all holds but that
# transfer, which is named and not counted.
to=$(seconds_into $((writes + 2)))
# shellcheck disable=SC2086
${AR0330_SIM_EMULATOR:-} "$shaper" "$work/clean.vcd" "$work/end.vcd" $shape --to "$to" ||
    fail "shape_bus --to failed"
forms end 0 0 "$@"
for expected in \
    "start-up     $writes register writes and $pauses pauses expected: $writes in order, 0 differ, 0 missing, 0 extra, 0 not acknowledged, 0 pauses short" \
    "frames       1 burst, 2 register writes: 0 outside the sync table, 0 illegal values, 0 periods off, 0 not acknowledged" \
    "findings     0"; do
    grep -qxF "$expected" "$work/end.text.out" || { cat "$work/end.text.out" >&2; fail "end: not '$expected'"; }
done
# Named in the report's first lines, where the transfer begins.
begun=$(awk -v rate="$rate" '$3 == "Start" && NF == 3 { split($1, r, "-"); at = r[1] }
    END { printf "%.6f", at / rate }' "$work/end.txt")
for form in text vcd sr; do
    sed -n 2p "$work/end.$form.out" | grep -qxF "the capture ends inside a transfer at $begun s; it is not judged" ||
        { cat "$work/end.$form.out" >&2; fail "end.$form: the cut transfer not named on the second line"; }
done
grep -qxF "the capture ends inside a transfer at $begun s; it is not judged" "$work/end.pipe.out" ||
    fail "end: the live check does not name the cut transfer"
echo "cut at $to s: judged in every form, the cut transfer at $begun s named"

# Recorded from inside the burst's first write to inside its fourth: the
# capture begins after the start-up (one finding, none in a live check), and
# the dump and the session file name the transfer cut at the start.
from=$(seconds_into "$writes")
to=$(seconds_into $((writes + 3)))
# shellcheck disable=SC2086
${AR0330_SIM_EMULATOR:-} "$shaper" "$work/clean.vcd" "$work/both.vcd" $shape --from "$from" --to "$to" ||
    fail "shape_bus --from failed"
forms both 1 0 "$@"
for form in vcd sr vcd-live sr-live; do
    grep -q '^the capture begins inside a transfer, until [0-9.]* s; it is not judged$' "$work/both.$form.out" ||
        { cat "$work/both.$form.out" >&2; fail "both.$form: the transfer cut at the start not named"; }
done
grep -qxF "findings     1" "$work/both.text.out" || fail "both: not the one finding of the start-up"
grep -q "^  at the start of the capture: no start-up" "$work/both.text.out" ||
    fail "both: not the finding of the start-up"
grep -q "^frames       1 burst, 2 register writes: 0 outside" "$work/both.text.out" ||
    fail "both: not the two writes between the cuts"
echo "cut at $from s and $to s: judged in every form, the cut transfers named"
echo "PASS"
