# SPDX-License-Identifier: MIT
# Shell functions every script test of the desk kit uses, sourced by the
# libraries beside the scripts (bringup/replay_lib.sh, wire/wire_lib.sh).
# Environment:
#   AR0330_SIM_EMULATOR   a command to run ar0330-sim under (such as valgrind)
#   AR0330_REQUIRE_TOOLS  1 where every test that needs a real tool must run
#                         (.ci/run sets it): a missing tool fails, not skips

# run_sim ARG...: ar0330-sim, the program the script names in `sim`. A run
# with a variable of its own is written out in full: POSIX leaves open whether
# an assignment before a function call outlives the call.
run_sim() {
    ${AR0330_SIM_EMULATOR:-} "$sim" "$@"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# require_tool PROGRAM PACKAGE: returns where PROGRAM (a name looked up on
# PATH, or a path) is there; otherwise says so and exits 77 (CTest's skip),
# or fails where AR0330_REQUIRE_TOOLS=1 asks for every such test.
require_tool() {
    case $1 in
        */*) [ -x "$1" ] && return 0 ;;
        *) command -v "$1" >/dev/null 2>&1 && return 0 ;;
    esac
    reason="$1 not found (install $2)"
    [ "${AR0330_REQUIRE_TOOLS:-}" = 1 ] &&
        fail "$reason; AR0330_REQUIRE_TOOLS=1 asks for every test that needs it"
    echo "SKIP: $reason"
    exit 77
}
