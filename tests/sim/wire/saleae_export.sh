#!/bin/sh
# SPDX-License-Identifier: MIT
# saleae_export.sh WORKDIR AR0330-SIM SHAPE-BUS VCD-TO-SALEAE OPTION...
# Environment: as wire_lib.sh says.
# ar0330-sim wire on Saleae exports (VCD-TO-SALEAE, the test's converter) of
# the session's bus laid out as a 400 kHz controller's on a 25 MHz analyser
# (SHAPE-BUS), through the installed sigrok-cli: at the export's 25 MHz, each
# reports as the dump itself does, with the default names and the columns
# named by header or by number, with SCL and SDA among other channels and in
# either order, with a trigger time below 0, with a space after each comma
# and CR LF; at the rate its times resolve, the same verdict; cut at either
# end, as the dump cut there. A bad row, a time that goes backwards and an
# export whose columns are none of the defaults each get one line and exit 2.
set -eu

work=$1
sim=$2
shaper=$3
saleae=$4
shift 4
. "$(dirname "$0")/wire_lib.sh"
wire_setup

# export NAME OPTION...: $work/NAME.csv, the shaped dump as an export.
export_as() {
    name=$1
    shift
    ${AR0330_SIM_EMULATOR:-} "$saleae" "$work/bus.vcd" "$work/$name.csv" "$@" ||
        fail "$name: writing the export failed"
}
# same_report NAME: the report of NAME is the dump's but for its first line.
same_report() {
    tail -n +2 "$work/$1.out" | cmp -s - "$work/dump.body" ||
        { diff "$work/dump.body" "$work/$1.out" >&2 || true; fail "$1: the report differs from the dump's"; }
}
# said NAME TEXT: the line on standard error that says what is decoded holds TEXT.
said() {
    grep "^ar0330-sim: decoding " "$work/$1.err" | grep -qF "$2" ||
        { cat "$work/$1.err" >&2; fail "$1: not said: $2"; }
}

run_sim "$@" --frames 8 --vcd "$work/session.vcd" >/dev/null || fail "run --vcd failed"
${AR0330_SIM_EMULATOR:-} "$shaper" "$work/session.vcd" "$work/bus.vcd" --rate 25e6 \
    --bus 402800 --low 0.64 --hold 300 --jitter 40 --others || fail "shaping the dump failed"
wire dump 0 "$@" "$work/bus.vcd"
tail -n +2 "$work/dump.out" >"$work/dump.body"
grep -q '^other        [1-9]' "$work/dump.out" || fail "dump: the other device's transfers not seen"

# Saleae's default names: none of the defaults, so the columns are listed;
# named by header or by number, the report is the dump's.
export_as default
wire default_none 2 "$@" "$work/default.csv" --samplerate 25M
one_line default_none "ar0330-sim: '$work/default.csv': no channels SCL and SDA, nor D0 and D1, in the capture (it has Channel 0, Channel 1): name them with --scl and --sda (by header, or by number from 0)"
wire default_named 0 "$@" "$work/default.csv" --scl "Channel 0" --sda "Channel 1" --samplerate 25M
same_report default_named
said default_named "channels Channel 0 and Channel 1 (as asked), at 25 MHz as asked"
wire default_numbered 0 "$@" "$work/default.csv" --scl 0 --sda 1 --samplerate 25M
same_report default_numbered
# At the rate its times resolve (10 ns: 100 MHz), downsampled as the edges
# allow or not at all, the verdict is the dump's.
wire default_resolved 0 "$@" "$work/default.csv" --scl 0 --sda 1
said default_resolved "from the capture's 100 MHz as its edges allow"
wire default_full 0 "$@" "$work/default.csv" --scl 0 --sda 1 --downsample 1
said default_full "at 100 MHz as its times resolve"
tail -n 4 "$work/dump.out" >"$work/dump.summary"
for name in default_resolved default_full; do
    tail -n 4 "$work/$name.out" | cmp -s - "$work/dump.summary" ||
        { cat "$work/$name.out" >&2; fail "$name: the summary differs from the dump's"; }
done

# SCL and SDA by their names among other channels, SDA first: the default.
export_as named --columns "VSYNC,SDA:SDA,SCL:SCL,Channel 3" --toggle 0.0007
wire named 0 "$@" "$work/named.csv" --samplerate 25M
same_report named
said named "channels SCL and SDA (the default)"
wire named_numbered 0 "$@" "$work/named.csv" --scl 2 --sda 1 --samplerate 25M
same_report named_numbered
said named_numbered "channels SCL and SDA (as asked)"

# A trigger: the first row 12.3 ms before it, the times through 0.
export_as trigger --start -0.0123
grep -q '^-0.012300000,1,1$' "$work/trigger.csv" || fail "trigger: the export's first row"
wire trigger 0 "$@" "$work/trigger.csv" --scl 0 --sda 1 --samplerate 25M
same_report trigger
said trigger "; times from its first row, at -0.012300000 s"

# A space after each comma, and CR LF.
export_as spaces --columns "SCL:SCL,SDA:SDA" --spaces --crlf
grep -q '^Time \[s\], SCL, SDA' "$work/spaces.csv" || fail "spaces: the export's header"
wire spaces 0 "$@" "$work/spaces.csv" --samplerate 25M
same_report spaces

# Bad files: a row cut short, a time that goes backwards.
sed '5s/,[01]$//' "$work/named.csv" >"$work/short_row.csv"
wire short_row 2 "$@" "$work/short_row.csv"
one_line short_row "ar0330-sim: $work/short_row.csv:5: not a row of the export: 4 fields, the header has 5"
awk 'NR == 7 { held = $0; next } { print } NR == 8 { print held }' "$work/named.csv" >"$work/backwards.csv"
wire backwards 2 "$@" "$work/backwards.csv"
tail -n 1 "$work/backwards.err" | grep -q "^ar0330-sim: $work/backwards.csv:8: time [0-9.]* s is not after the row before's, [0-9.]* s: the rows must go forward in time$" ||
    { cat "$work/backwards.err" >&2; fail "backwards: not the line naming the row"; }

# Cut at either end inside a transfer: the verdict of the dump cut there.
sigrok-cli -I vcd -i "$work/bus.vcd" -P i2c:scl=SCL:sda=SDA -A i2c --protocol-decoder-samplenum \
    >"$work/bus.txt" || fail "sigrok-cli failed"
# The time 200 samples into the Nth start, from the end where N < 0.
start_time() {
    awk -v n="$1" '$3 == "Start" && NF == 3 { split($1, r, "-"); s[++k] = r[1] }
        END { i = n > 0 ? n : k + 1 + n; printf "%.9f", (s[i] + 200) / 25e6 }' "$work/bus.txt"
}
for cut in "start|--from $(start_time 3)" "end|--to $(start_time -2)"; do
    cut_name=cut_${cut%%|*}
    # shellcheck disable=SC2086 # the window's options are words
    ${AR0330_SIM_EMULATOR:-} "$saleae" "$work/bus.vcd" "$work/$cut_name.vcd" --vcd ${cut#*|} ||
        fail "$cut_name: cutting the dump failed"
    # shellcheck disable=SC2086
    export_as "$cut_name" --columns "SCL:SCL,SDA:SDA" ${cut#*|}
    for form in vcd csv; do
        status=0
        run_sim wire "$@" "$work/$cut_name.$form" --samplerate 25M >"$work/$cut_name.$form.out" \
            2>"$work/$cut_name.$form.err" || status=$?
        echo "$status" >"$work/$cut_name.$form.status"
        # The findings and the summary (the lines that say where the capture
        # is cut name its own end, which an export does not record).
        grep -E '^(  transfer |start-up |frames |other |findings )' "$work/$cut_name.$form.out" \
            >"$work/$cut_name.$form.body" || true
        tail -n 1 "$work/$cut_name.$form.err" | sed "s|$work/$cut_name.$form|CAPTURE|" >"$work/$cut_name.$form.last"
    done
    parts="status body"
    [ "$(cat "$work/$cut_name.csv.status")" -ne 2 ] || parts="$parts last"
    for part in $parts; do
        cmp -s "$work/$cut_name.vcd.$part" "$work/$cut_name.csv.$part" ||
            { cat "$work/$cut_name.vcd.$part" "$work/$cut_name.csv.$part" >&2; fail "$cut_name: the export's $part differs from the dump's"; }
    done
    echo "$cut_name: exit status $(cat "$work/$cut_name.csv.status"), as the dump cut there"
done
echo "PASS"
