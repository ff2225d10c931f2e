# SPDX-License-Identifier: MIT
# Shell functions to run i2c-tools' own programs on the simulated AR0330.
# Source this file from a POSIX shell. The sensor lives in a state file
# (AR0330_SIM_STATE), so it outlives each of the many processes a script
# starts, and a test can look at it, or change it, between steps.
#
# Environment:
#   AR0330_PRELOAD   what LD_PRELOAD must hold: the simulated bus library (and,
#                    in sanitizer builds, the sanitizer runtime before it)
#   I2C_TOOLS_DIR    where the real i2c-tools live (default /usr/sbin)
#   AR0330_REQUIRE_TOOLS  1 where every replay must run (.ci/run sets it):
#                    missing tools fail, not skip
#   AR0330_SIM_EMULATOR   a command to run ar0330-sim under (such as valgrind)

I2C_TOOLS_DIR=${I2C_TOOLS_DIR:-/usr/sbin}

# run_sim ARG...: ar0330-sim, the program the script names in `sim`. A run
# with a variable of its own is written out in full: POSIX leaves open whether
# an assignment before a function call outlives the call.
run_sim() {
    ${AR0330_SIM_EMULATOR:-} "$sim" "$@"
}

# Returns when the real i2ctransfer is there; otherwise says why and exits
# 77 (CTest's skip), or 1 where AR0330_REQUIRE_TOOLS=1 asks for every replay.
replay_require_tools() {
    if [ -x "$I2C_TOOLS_DIR/i2ctransfer" ]; then
        return 0
    fi
    reason="$I2C_TOOLS_DIR/i2ctransfer not found (install i2c-tools)"
    if [ "${AR0330_REQUIRE_TOOLS:-}" = 1 ]; then
        echo "FAIL: $reason; AR0330_REQUIRE_TOOLS=1 asks for every replay test" >&2
        exit 1
    fi
    echo "SKIP: $reason"
    exit 77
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
