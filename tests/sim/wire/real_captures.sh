#!/bin/sh
# SPDX-License-Identifier: MIT
# real_captures.sh WORKDIR AR0330-SIM CAPTURE SCL SDA OTHERS CUT OPTION...
# Environment: as wire_lib.sh says.
# A real analyser's capture of another device's bus (captures/README.md),
# checked in every form the kit reads: the session file as it is, the dump
# sigrok-cli writes of it (at the capture's own rate, and for a short one
# also as sigrok-cli writes it, its unit finer than its grid), the decoder's
# text, and that text piped into --live. In each it is judged: exit status 1
# for the one finding that the sensor is not on the bus (no start-up; in a
# live check, no transfer to the sensor at all), and OTHERS transfers to other
# addresses, as many as sigrok's decoder shows. CUT is where the capture ends
# inside a transfer, as the report names it ("-" for none).
set -eu

work=$1
sim=$2
capture=$3
scl=$4
sda=$5
others=$6
cut=$7
shift 7
. "$(dirname "$0")/wire_lib.sh"
wire_setup
name=$(basename "$capture" .sr)
channels=""
[ "$scl" = SCL ] && [ "$sda" = SDA ] || channels="--scl $scl --sda $sda"
rate=$(sigrok-cli -i "$capture" --show | awk '/^Samplerate:/ { print $2 }')

# The dump as sigrok-cli writes it, and the same at the capture's rate: each
# time in samples, the unit one sample.
sigrok-cli -i "$capture" -O vcd -o "$work/fine.vcd" || fail "sigrok-cli -O vcd failed"
awk -v rate="$rate" '
    /^\$timescale / {
        n = $2; u = $3
        s = n * (u == "s" ? 1 : u == "ms" ? 1e-3 : u == "us" ? 1e-6 : u == "ns" ? 1e-9 : 1e-12)
        f = int(1 / rate / s + 0.5)
        print "$timescale " n * f " " u " $end"; next
    }
    /^#/ { sub(/^#/, ""); $1 = "#" int($1 / f); print; next }
    { print }
' "$work/fine.vcd" >"$work/native.vcd"
sigrok-cli -i "$capture" -P "i2c:scl=$scl:sda=$sda" -A i2c --protocol-decoder-samplenum \
    >"$work/decoded.txt" || fail "sigrok-cli -P i2c failed"

# judged FORM STATUS ARG...: ar0330-sim wire ARG... exits STATUS with the
# other devices' transfers counted, the cut transfer named, no sensor found.
judged() {
    form=$1
    wire "$@"
    word=transfers
    [ "$others" -ne 1 ] || word=transfer
    grep -qxF "other        $others $word to other addresses" "$work/$form.out" ||
        { cat "$work/$form.out" >&2; fail "$form: not $others transfers to other addresses"; }
    grep -q "^  at the start of the capture: no start-up, none of its [0-9]* writes" "$work/$form.out" ||
        fail "$form: the start-up not found missing"
    grep -qxF "frames       0 bursts, 0 register writes: 0 outside the sync table, 0 illegal values, 0 periods off, 0 not acknowledged" \
        "$work/$form.out" || fail "$form: frames of the sensor found"
    grep -qxF "findings     1" "$work/$form.out" || { cat "$work/$form.out" >&2; fail "$form: not the one finding"; }
    if [ "$cut" = - ]; then
        ! grep -q "^the capture ends inside" "$work/$form.out" || fail "$form: a cut where none is"
    else
        grep -qxF "the capture ends inside a transfer at $cut s; it is not judged" "$work/$form.out" ||
            { cat "$work/$form.out" >&2; fail "$form: the cut transfer not named"; }
    fi
}
# shellcheck disable=SC2086 # the channels are words
judged session 1 "$@" $channels "$capture"
# shellcheck disable=SC2086
judged dump 1 "$@" $channels "$work/native.vcd"
judged text 1 "$@" "$work/decoded.txt" --samplerate "$rate"
status=0
run_sim wire "$@" - --samplerate "$rate" --live <"$work/decoded.txt" >"$work/live.out" \
    2>"$work/live.err" || status=$?
[ "$status" -eq 1 ] || { cat "$work/live.out" "$work/live.err" >&2; fail "live: exit status $status, not 1"; }
grep -qxF "  at the end of the capture: not one transfer to the sensor (0x10)" "$work/live.out" ||
    { cat "$work/live.out" >&2; fail "live: not the finding of a bus without the sensor"; }
# As a one-command live check the same.
# shellcheck disable=SC2086
run_sim wire "$@" $channels "$capture" --live >"$work/session-live.out" 2>"$work/session-live.err" &&
    fail "session --live: exit status 0"
[ "$(tail -n +2 "$work/live.out")" = "$(tail -n +2 "$work/session-live.out")" ] ||
    fail "session --live: the report differs from the decoder text's"
# The first lines of the saved forms: the capture and, where it is cut, the cut.
if [ "$cut" != - ]; then
    for form in session dump text; do
        sed -n 2p "$work/$form.out" | grep -q "^the capture ends inside a transfer at " ||
            fail "$form: the cut not among the first lines"
    done
fi
# A dump as sigrok-cli writes it, in a unit finer than its grid, where it is
# short enough to decode at that rate.
if [ "$(wc -c <"$work/fine.vcd")" -lt 10000 ]; then
    # shellcheck disable=SC2086
    judged fine-dump 1 "$@" $channels "$work/fine.vcd"
fi
echo "$name: judged as session, dump, decoder text and live, $others transfers to other devices"
