#!/bin/sh
# SPDX-License-Identifier: MIT
# board_test.sh CASE WORKDIR AR0330-SIM
# Environment: as replay_lib.sh says.
# What a board engineer relies on in compare, each case on a board brought up
# with the real i2ctransfer on the simulated sensor:
#   header                 the capture names its request, compare takes it
#                          from there and refuses a capture of another one
#   ignore                 --ignore leaves out registers the board changed,
#                          listed or repeated
set -eu
. "$(dirname "$0")/../common/replay_lib.sh"

case=$1
work=$2
sim=$3
replay_require_tools
replay_setup "$work"

case $case in
header)
    replay_bring_up "$work" --size 2048x1536 --fps 25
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
    replay_bring_up "$work" --size 2048x1536 --sequence sensor_init_3M_1536p_mipi
    grep -qx '# sequence: sensor_init_3M_1536p_mipi' "$work/capture.txt" ||
        fail "capture.txt lacks its sequence"
    expect_status 0 run_sim compare "$work/capture.txt" >/dev/null
    grep -v '^# sequence: ' "$work/capture.txt" >"$work/no_sequence.txt"
    expect_status 1 run_sim compare "$work/no_sequence.txt" >/dev/null
    echo "header round trip: $(grep -c '^# [a-zA-Z ]*: ' "$work/capture.txt") lines;" \
        "conflict: $(cat "$work/conflict.err")"
    ;;

ignore)
    replay_bring_up "$work" --size 2048x1536 --fps 25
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

*)
    fail "unknown case '$case'"
    ;;
esac
