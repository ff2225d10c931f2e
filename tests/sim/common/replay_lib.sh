# SPDX-License-Identifier: MIT
# Shell functions to run i2c-tools' own programs on the simulated AR0330.
# Source this file from a POSIX shell. The sensor lives in a state file
# (AR0330_SIM_STATE), so it outlives each of the many processes a script
# starts, and a test can look at it, or change it, between steps.
#
# Environment, besides what test_lib.sh says:
#   AR0330_PRELOAD   what LD_PRELOAD must hold: the simulated bus library (and,
#                    in sanitizer builds, the sanitizer runtime before it)
#   I2C_TOOLS_DIR    where the real i2c-tools live (default /usr/sbin)

# The scripts that source this file live in folders beside common/.
. "$(dirname "$0")/../common/test_lib.sh"

I2C_TOOLS_DIR=${I2C_TOOLS_DIR:-/usr/sbin}

# Returns when the real i2ctransfer is there; otherwise skips or fails.
replay_require_tools() {
    require_tool "$I2C_TOOLS_DIR/i2ctransfer" i2c-tools
}

# replay_setup WORKDIR: an empty working directory with a sleep that returns
# at once, so that the pauses of a script take no time.
replay_setup() {
    rm -rf "$1"
    mkdir -p "$1/bin"
    printf '#!/bin/sh\nexit 0\n' >"$1/bin/sleep"
    chmod +x "$1/bin/sleep"
    REPLAY_BIN=$1/bin
}

# replay_exec STATE COMMAND...: runs a command, and every program it starts,
# on the simulated sensor kept in STATE, with the i2c-tools and the quick
# sleep first on PATH.
replay_exec() {
    state=$1
    shift
    env LD_PRELOAD="$AR0330_PRELOAD" AR0330_SIM_STATE="$state" \
        PATH="$REPLAY_BIN:$I2C_TOOLS_DIR:$PATH" ASAN_OPTIONS=detect_leaks=0 "$@"
}

# replay_run STATE SCRIPT: runs a shell script of i2c-tools commands.
replay_run() {
    replay_exec "$1" sh "$2"
}

# replay_bring_up WORKDIR OPTION...: a board brought up with the scripts of
# these options, in WORKDIR: startup.sh, expect.sh, board.state after the
# replay and capture.txt read back.
replay_bring_up() {
    dir=$1
    shift
    run_sim script "$@" >"$dir/startup.sh"
    run_sim readback "$@" >"$dir/expect.sh"
    replay_run "$dir/board.state" "$dir/startup.sh"
    replay_run "$dir/board.state" "$dir/expect.sh" >"$dir/capture.txt"
}

# expect_status WANTED COMMAND...: runs the command, fails unless it exits
# with WANTED.
expect_status() {
    wanted=$1
    shift
    status=0
    "$@" || status=$?
    [ "$status" -eq "$wanted" ] || fail "'$*' exited $status, not $wanted"
}

# replay_set STATE ADDR VALUE: sets one register of the sensor kept in STATE,
# as if something else had written it between two steps.
replay_set() {
    line=$(printf '0x%04X 0x%04X' "$2" "$3")
    touch "$1"
    { grep -iv "^${line%% *} " "$1"; echo "$line"; } | LC_ALL=C sort >"$1.new"
    mv "$1.new" "$1"
}

# replay_swap_bytes SCRIPT: the script with the two value bytes of one
# register write swapped: the first write after the first pause, to a
# register written only once, whose two bytes differ.
replay_swap_bytes() {
    awk 'NR == FNR { if ($1 == "i2ctransfer") count[$5 $6]++; next }
         $1 == "pause" { paused = 1 }
         !done && paused && $1 == "i2ctransfer" && count[$5 $6] == 1 && $7 != $8 {
             t = $7; $7 = $8; $8 = t; done = 1
         }
         { print }
         END { if (!done) exit 1 }' "$1" "$1"
}

# replay_sleep_stub LOG whole|fractions: puts a sleep first on PATH that
# sleeps no time but appends each duration it took to LOG: "whole" takes
# whole seconds only and refuses anything else, as a minimal board's sleep
# does; "fractions" takes decimal fractions too.
replay_sleep_stub() {
    case $2 in
        whole) pattern='*[!0-9]*' ;;
        fractions) pattern='*[!0-9.]*' ;;
    esac
    cat >"$REPLAY_BIN/sleep" <<STUB
#!/bin/sh
case "\$1" in
    '' | $pattern)
        echo "sleep: invalid number '\$1'" >&2
        exit 1
        ;;
esac
echo "\$1" >>'$1'
STUB
    chmod +x "$REPLAY_BIN/sleep"
    : >"$1"
}
