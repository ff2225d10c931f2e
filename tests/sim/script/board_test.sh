#!/bin/sh
# SPDX-License-Identifier: MIT
# board_test.sh CASE WORKDIR AR0330-SIM [ARG...]
# Environment: as replay_lib.sh says.
# What a board engineer relies on in the start-up script, each case with the
# real i2ctransfer on the simulated sensor:
#   chip_check             both scripts stop on a chip of another version
#   pauses STEPS OPTION... every pause of the start-up the options choose (the
#                          pauses stated in the reviewed STEPS file, in ms)
#                          lasts at least as long with a whole-seconds sleep,
#                          and exactly as long where sleep takes fractions
#   first_frame            a replayed board holds the frame length and the
#                          exposure of the requested rate
set -eu
. "$(dirname "$0")/../common/replay_lib.sh"

case=$1
work=$2
sim=$3
shift 3
replay_require_tools
replay_setup "$work"
# holds STATE ADDR VALUE: the sensor kept in STATE holds VALUE at ADDR.
holds() {
    grep -qx "$2 $3" "$1" || fail "$1: $2 is not $3: $(grep "^$2 " "$1" || echo unset)"
}

case $case in
chip_check)
    run_sim script >"$work/startup.sh"
    run_sim readback >"$work/expect.sh"
    for script in startup expect; do
        status=0
        replay_exec "$work/$script.state" env AR0330_SIM_CHIP_VERSION=0x2605 \
            sh "$work/$script.sh" >"$work/$script.out" 2>"$work/$script.err" || status=$?
        [ "$status" -ne 0 ] || fail "$script.sh went on with chip version 0x2605"
        grep -q "is not an AR0330: register 0x3000 reads 0x26 0x05, not 0x26 0x04$" \
            "$work/$script.err" || fail "$script.sh says: $(cat "$work/$script.err")"
        [ "$(wc -l <"$work/$script.err")" -eq 1 ] || fail "$script.sh: $(cat "$work/$script.err")"
        # Stopped before the first transfer that writes or reads a register.
        [ ! -s "$work/$script.state" ] || fail "$script.sh wrote to the chip"
        ! grep -q '^0x' "$work/$script.out" || fail "$script.sh printed a capture"
    done
    # The same scripts run on an AR0330.
    replay_run "$work/board.state" "$work/startup.sh"
    replay_run "$work/board.state" "$work/expect.sh" >"$work/capture.txt"
    expect_status 0 run_sim compare "$work/capture.txt" >/dev/null
    echo "both scripts stop on chip version 0x2605: $(cat "$work/expect.err")"
    ;;

pauses)
    steps=$1
    shift
    awk '$1 == "pause" { print $2 }' "$steps" >"$work/pauses.ms"
    [ -s "$work/pauses.ms" ] || fail "$steps states no pause"
    run_sim script "$@" >"$work/startup.sh"
    for sleep in whole fractions; do
        replay_sleep_stub "$work/$sleep.log" "$sleep"
        replay_run "$work/$sleep.state" "$work/startup.sh"
        # The script's one probe of sleep takes a fraction.
        if [ "$sleep" = fractions ]; then
            sed -i '1d' "$work/$sleep.log"
        fi
        awk -v sleep="$sleep" '
            NR == FNR { meant[n++] = $1; next }
            { took[m++] = $1 }
            END {
                if (n != m) { print n " pauses, " m " sleeps"; exit 1 }
                for (i = 0; i < n; i++) {
                    if (took[i] * 1000 < meant[i] ||
                        (sleep == "fractions" && took[i] * 1000 != meant[i])) {
                        print "pause " i ": " meant[i] " ms, slept " took[i] " s"; exit 1
                    }
                }
            }' "$work/pauses.ms" "$work/$sleep.log" >"$work/$sleep.check" ||
            fail "$sleep-second sleep: $(cat "$work/$sleep.check")"
        cmp -s "$work/whole.state" "$work/$sleep.state" || fail "the pauses changed the registers"
    done
    echo "pauses of $(sort -un "$work/pauses.ms" | tr '\n' ' ')ms: whole seconds" \
        "$(sort -u "$work/whole.log" | tr '\n' ' ')"
    ;;

first_frame)
    # The frame length for the rate (line rate / fps), and the exposure the
    # start-up left (integration time times both gains), which the host's AE
    # holds before it has measured anything: its integration time first, then
    # the gains. 1080p leaves 1300 lines at 1x; 1536p 635 lines at 1.25x
    # digital gain, 793 lines at 1x. In WDR 0x3012 ends at the short exposure
    # (a sixteenth of the long one), written after the long one.
    for entry in "--size 1920x1080 --fps 25|0x0622|0x0514" \
        "--size 2048x1536 --fps 20|0x0A05|0x0319" \
        "--size 1920x1080 --fps 30 --wdr 2to1-half|0x051D|0x0051"; do
        options=${entry%%|*}
        rest=${entry#*|}
        rm -f "$work/board.state"
        # shellcheck disable=SC2086
        replay_bring_up "$work" $options
        holds "$work/board.state" 0x300A "${rest%|*}"
        holds "$work/board.state" 0x3012 "${rest#*|}"
        holds "$work/board.state" 0x3060 0x0000
        holds "$work/board.state" 0x305E 0x0080
        # shellcheck disable=SC2086
        run_sim compare $options "$work/capture.txt" >"$work/compare.out" ||
            fail "$options: $(cat "$work/compare.out")"
    done
    # Left out, the frame rate has no say: the start-up's own frame length.
    rm -f "$work/board.state"
    replay_bring_up "$work" --size 1920x1080 --fps 25 --start-up-only
    ! grep -q '^0x300A 0x0622$' "$work/board.state" || fail "--start-up-only wrote the first frame"
    grep -q '^# first frame: no$' "$work/capture.txt" || fail "capture.txt: first frame"
    expect_status 0 run_sim compare "$work/capture.txt" >/dev/null
    echo "first frame: $(grep -E '^0x30(0A|12) ' "$work/board.state" | tr '\n' ' ')"
    ;;

*)
    fail "unknown case '$case'"
    ;;
esac
