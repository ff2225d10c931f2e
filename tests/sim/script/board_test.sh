#!/bin/sh
# SPDX-License-Identifier: MIT
# bringup_test.sh CASE WORKDIR AR0330-SIM [ARG...]
# Environment: as replay_lib.sh says.
# What a board engineer relies on in the bring-up scripts, each case with the
# real i2ctransfer on the simulated sensor:
#   chip_check             both scripts stop on a chip of another version
#   pauses STEPS OPTION... every pause of the start-up the options choose (the
#                          pauses stated in the reviewed STEPS file, in ms)
#                          lasts at least as long with a whole-seconds sleep,
#                          and exactly as long where sleep takes fractions
#   header                 the capture names its request, compare takes it
#                          from there and refuses a capture of another one
#   ignore                 --ignore leaves out registers the board changed,
#                          listed or repeated
#   first_frame            a replayed board holds the frame length and the
#                          exposure of the requested rate
set -eu
. "$(dirname "$0")/replay_lib.sh"

case=$1
work=$2
sim=$3
shift 3
replay_require_tools
replay_setup "$work"
# expect_status WANTED COMMAND...: runs the command, fails unless it exits
# with WANTED.
expect_status() {
    wanted=$1
    shift
    status=0
    "$@" || status=$?
    [ "$status" -eq "$wanted" ] || fail "'$*' exited $status, not $wanted"
}
# holds STATE ADDR VALUE: the sensor kept in STATE holds VALUE at ADDR.
holds() {
    grep -qx "$2 $3" "$1" || fail "$1: $2 is not $3: $(grep "^$2 " "$1" || echo unset)"
}

# A board brought up with the scripts of these options: startup.sh,
# expect.sh, board.state after the replay and capture.txt read back.
bring_up() {
    run_sim script "$@" >"$work/startup.sh"
    run_sim readback "$@" >"$work/expect.sh"
    replay_run "$work/board.state" "$work/startup.sh"
    replay_run "$work/board.state" "$work/expect.sh" >"$work/capture.txt"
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

header)
    bring_up --size 2048x1536 --fps 25
    for line in '# size: 2048x1536' '# frame rate: 25 fps' '# WDR mode: none' \
        '# image mode: 2 (3M 1536p)' '# sequence: sensor_init' '# first frame: yes'; do
        grep -qx "$line" "$work/startup.sh" || fail "startup.sh lacks '$line'"
        grep -qx "$line" "$work/capture.txt" || fail "capture.txt lacks '$line'"
    done
    # Without options the request comes from the capture; naming the same
    # parts changes nothing.
    for options in "" "--size 2048x1536" "--fps 25 --wdr none"; do
        # shellcheck disable=SC2086
        run_sim compare $options "$work/capture.txt" >"$work/compare.out" ||
            fail "compare $options: $(cat "$work/compare.out")"
        grep -q ' 0 differ, 0 missing, 0 extra$' "$work/compare.out" ||
            fail "compare $options: $(cat "$work/compare.out")"
    done
    # Without its header the same capture is compared with the default
    # request, 1920x1080 at 30 fps, which it does not match.
    grep -v '^#' "$work/capture.txt" >"$work/bare.txt"
    expect_status 1 run_sim compare "$work/bare.txt" >/dev/null
    # Another request named on the command line: a bad capture, one line
    # naming both, nothing compared.
    for options in "--size 1920x1080" "--fps 30" "--wdr 2to1-half" "--start-up-only" \
        "--sequence sensor_init_3M_1536p_mipi"; do
        status=0
        # shellcheck disable=SC2086
        run_sim compare $options "$work/capture.txt" >"$work/conflict.out" \
            2>"$work/conflict.err" || status=$?
        [ "$status" -eq 2 ] || fail "$options: compare exited $status, not 2"
        [ ! -s "$work/conflict.out" ] || fail "$options: $(cat "$work/conflict.out")"
        [ "$(wc -l <"$work/conflict.err")" -eq 1 ] || fail "$options: $(cat "$work/conflict.err")"
        grep -qF "was taken for 2048x1536 at 25 fps, WDR mode none, sequence sensor_init, first frame yes; the options name" \
            "$work/conflict.err" || fail "$options: $(cat "$work/conflict.err")"
    done
    grep -qF "the options name 2048x1536 at 25 fps, WDR mode none, sequence sensor_init_3M_1536p_mipi, first frame yes" \
        "$work/conflict.err" || fail "$(cat "$work/conflict.err")"
    # The sequence, too, comes from the header: a _mipi capture compared
    # without options matches, and without its header it does not.
    rm -f "$work/board.state"
    bring_up --size 2048x1536 --sequence sensor_init_3M_1536p_mipi
    grep -qx '# sequence: sensor_init_3M_1536p_mipi' "$work/capture.txt" ||
        fail "capture.txt lacks its sequence"
    expect_status 0 run_sim compare "$work/capture.txt" >/dev/null
    grep -v '^# sequence: ' "$work/capture.txt" >"$work/no_sequence.txt"
    expect_status 1 run_sim compare "$work/no_sequence.txt" >/dev/null
    echo "header round trip: $(grep -c '^# [a-zA-Z ]*: ' "$work/capture.txt") lines;" \
        "conflict: $(cat "$work/conflict.err")"
    ;;

ignore)
    bring_up --size 2048x1536 --fps 25
    # The integration time and the frame length, changed by the board itself.
    cp "$work/board.state" "$work/altered.state"
    replay_set "$work/altered.state" 0x3012 0x0123
    replay_set "$work/altered.state" 0x300A 0x0900
    replay_run "$work/altered.state" "$work/expect.sh" >"$work/altered.txt"
    expect_status 1 run_sim compare "$work/altered.txt" >/dev/null
    expect_status 1 run_sim compare "$work/altered.txt" --ignore 0x3012 >"$work/one.out"
    grep -q '^ *0x300A  meant 0x0804  read 0x0900  differs$' "$work/one.out" ||
        fail "$(cat "$work/one.out")"
    expect_status 0 run_sim compare "$work/altered.txt" --ignore 0x3012,300a >"$work/both.out"
    grep -qx "  0x3012  meant 0x0319  read 0x0123  ignored" "$work/both.out" &&
        grep -qx '  0x300A  meant 0x0804  read 0x0900  ignored' "$work/both.out" &&
        grep -q '^40 match, 0 differ, 0 missing, 0 extra, 2 ignored$' "$work/both.out" ||
        fail "$(cat "$work/both.out")"
    ! grep -q 'differs$' "$work/both.out" || fail "$(cat "$work/both.out")"
    # A list, or the option once a register in the same order: the same report.
    expect_status 0 run_sim compare "$work/altered.txt" --ignore 0x3012 --ignore 300a >"$work/each.out"
    cmp -s "$work/both.out" "$work/each.out" || fail "$(diff "$work/both.out" "$work/each.out")"
    echo "ignored: $(grep -c '^  0x.* ignored$' "$work/both.out") registers"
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
        bring_up $options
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
    bring_up --size 1920x1080 --fps 25 --start-up-only
    ! grep -q '^0x300A 0x0622$' "$work/board.state" || fail "--start-up-only wrote the first frame"
    grep -q '^# first frame: no$' "$work/capture.txt" || fail "capture.txt: first frame"
    expect_status 0 run_sim compare "$work/capture.txt" >/dev/null
    echo "first frame: $(grep -E '^0x30(0A|12) ' "$work/board.state" | tr '\n' ' ')"
    ;;

*)
    fail "unknown case '$case'"
    ;;
esac
