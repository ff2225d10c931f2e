#!/bin/sh
# SPDX-License-Identifier: MIT
# state_test.sh WORKDIR
# Environment: as replay_lib.sh says.
# The state file under the real i2ctransfer: many processes at once lose no
# write, also when some reach the file through a link in another folder; a
# save makes a new file, and one that fails fails the tool and leaves the old
# file whole; a file that does not read, debris of zeros and NULs included,
# is refused with one line and no abort; the temporaries of dead writers are
# removed; and a symlinked state stays a link.
set -eu
. "$(dirname "$0")/../common/replay_lib.sh"

work=$1
replay_require_tools
replay_setup "$work"

# Eight processes, 200 writes each, to registers of their own in one file.
writers=8
writes=200
state=$work/shared.state
pids=""
k=0
while [ $k -lt $writers ]; do
    replay_exec "$state" sh -c '
        k=$1 writes=$2 i=0
        while [ $i -lt "$writes" ]; do
            reg=$((0x4000 + (k * writes + i) * 2))
            i2ctransfer -y 0 w4@0x10 $((reg >> 8)) $((reg & 0xFF)) $((k + 0x10)) $i || exit 1
            i=$((i + 1))
        done' sh $k $writes &
    pids="$pids $!"
    k=$((k + 1))
done
for pid in $pids; do
    wait "$pid" || fail "a writer's i2ctransfer failed"
done
k=0
while [ $k -lt $writers ]; do
    i=0
    while [ $i -lt $writes ]; do
        printf '0x%04X 0x%04X\n' $((0x4000 + (k * writes + i) * 2)) $(((k + 0x10) * 256 + i))
        i=$((i + 1))
    done
    k=$((k + 1))
done >"$work/expected.state"
if ! cmp -s "$work/expected.state" "$state"; then
    echo "FAIL: $((writers * writes)) writes at once did not all land:" >&2
    diff "$work/expected.state" "$state" | head -20 >&2
    exit 1
fi
leftovers=$(find "$work" -maxdepth 1 -name '*.tmp' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers temporary files left behind"
echo "$((writers * writes)) writes from $writers processes at once: all kept"

# A save that cannot be made fails the transfer, with one line naming the file.
status=0
replay_exec "$work/no/such/folder.state" i2ctransfer -y 0 w4@0x10 0x30 0x12 0x00 0x01 \
    2>"$work/save.err" || status=$?
[ "$status" -ne 0 ] || fail "i2ctransfer exited 0 when its write could not be saved"
[ "$(grep -c '^ar0330 simulated bus: cannot save .*/no/such/folder.state: ' "$work/save.err")" -eq 1 ] ||
    fail "no one line naming the state file: $(cat "$work/save.err")"
echo "failed save: i2ctransfer exited $status"

# A state file that does not read: one line with the file and line, the bus
# refuses to open, and the tool ends as it does for any failed open.
check_refused() { # NAME FILE WHERE
    status=0
    replay_exec "$2" i2ctransfer -y 0 w2@0x10 0x30 0x12 r2 >/dev/null 2>"$work/bad.err" ||
        status=$?
    [ "$status" -eq 1 ] || fail "$1: i2ctransfer exited $status, not 1"
    [ "$(grep -c '^ar0330 simulated bus: ' "$work/bad.err")" -eq 1 ] &&
        grep -q "^ar0330 simulated bus: $2$3" "$work/bad.err" ||
        fail "$1: not one line naming the file: $(cat "$work/bad.err")"
}
refuse() { # NAME CONTENT WHERE
    printf '%b' "$2" >"$work/bad.state"
    check_refused "$1" "$work/bad.state" "$3"
}
unreadable=': unreadable line (expected "0xADDR 0xVALUE")'
refuse garbage 'garbage\n' ":1$unreadable"
refuse "value over 0xFFFF" '0x3012 0x0001\n0x3060 0x10000\n' ":2: value 0x10000 out of range (0 to 0xFFFF)"
# Debris of a crash or a power loss: a NUL in a line, in a comment, or a file
# of zero bytes; the same line as the decode of the same file.
refuse "NUL in a line" '0x3012 0x0001\n0x30\00060 0x0001\n' ":2$unreadable"
refuse "NUL in a comment" '0x3012 0x0001 # \000\n' ":1$unreadable"
head -c 4096 /dev/zero >"$work/bad.state"
check_refused "a line of zeros" "$work/bad.state" ":1$unreadable"
# Longer than any line of the format, as the decode says too.
head -c 10485760 /dev/zero >"$work/bad.state"
check_refused zeros "$work/bad.state" ':1: line longer than 4096 bytes'
[ "$(wc -c <"$work/bad.state")" -eq 10485760 ] || fail "the file of zeros was changed"
refuse duplicate '0x3012 0x0001\n0x3012 0x0002\n' ':2: register 0x3012 given twice (first on line 1)'
refuse "chip version" '0x3000 0x2604\n' ':1: a read-only register'
mkdir "$work/folder.state"
check_refused directory "$work/folder.state" ': Is a directory'
echo "state files that do not read: refused, one line each"

# A save makes a new file: a hard link to the old one keeps the old content.
printf '0x3012 0x0001\n' >"$work/saved.state"
ln "$work/saved.state" "$work/saved.before"
replay_exec "$work/saved.state" i2ctransfer -y 0 w4@0x10 0x30 0x12 0x00 0x02
[ "$(cat "$work/saved.before")" = "0x3012 0x0001" ] || fail "the hard link: $(cat "$work/saved.before")"
[ "$(cat "$work/saved.state")" = "0x3012 0x0002" ] || fail "saved: $(cat "$work/saved.state")"

# A save that fails part-way fails the transfer and leaves the old file whole:
# a file size limit cuts the temporary short (SIGXFSZ ignored, the write fails
# with EFBIG), a failing fsync fails it written whole.
i=0
while [ $i -lt 100 ]; do
    printf '0x%04X 0x%04X\n' $((0x4000 + i * 2)) $i
    i=$((i + 1))
done >"$work/big.state"
cp "$work/big.state" "$work/big.before"
save_fails() { # NAME COMMAND...
    name=$1
    shift
    status=0
    replay_exec "$work/big.state" "$@" 2>"$work/part.err" || status=$?
    [ "$status" -ne 0 ] || fail "$name: i2ctransfer exited 0"
    [ "$(grep -c '^ar0330 simulated bus: cannot save .*/big.state: ' "$work/part.err")" -eq 1 ] ||
        fail "$name: no one line naming the state file: $(cat "$work/part.err")"
    cmp -s "$work/big.before" "$work/big.state" || fail "$name: the old file was changed"
    [ -z "$(find "$work" -maxdepth 1 -name '.ar0330-state.*')" ] || fail "$name: temporary left"
}
save_fails "file size limit" sh -c "trap '' XFSZ; ulimit -f 1; exec i2ctransfer -y 0 w4@0x10 0x30 0x12 0x00 0x01"
save_fails "failing fsync" env LD_PRELOAD="$AR0330_PRELOAD $AR0330_FSYNC_SHIM" AR0330_FAIL_FSYNC=5 \
    i2ctransfer -y 0 w4@0x10 0x30 0x12 0x00 0x01
echo "a save makes a new file; one that fails part-way leaves the old whole"

# Writers that reach one file through a link in another folder and by its
# real path, at once: the lock is the real folder's, so no write is lost.
mkdir "$work/home" "$work/elsewhere"
ln -s ../home/sensor.state "$work/elsewhere/sensor.state"
pids=""
base=$((0x4000))
for way in "$work/home/sensor.state" "$work/elsewhere/sensor.state"; do
    for k in 0 1; do
        base=$((base + 0x100))
        replay_exec "$way" sh -c '
            base=$1 i=0
            while [ $i -lt 50 ]; do
                reg=$((base + i * 2))
                i2ctransfer -y 0 w4@0x10 $((reg >> 8)) $((reg & 0xFF)) 0x00 $i || exit 1
                i=$((i + 1))
            done' sh $base &
        pids="$pids $!"
    done
done
for pid in $pids; do
    wait "$pid" || fail "a writer through a link or the real path failed"
done
[ "$(grep -c . "$work/home/sensor.state")" -eq 200 ] ||
    fail "of 200 writes by link and real path, $(grep -c . "$work/home/sensor.state") kept"
[ -L "$work/elsewhere/sensor.state" ] || fail "the other folder's link was replaced"
echo "200 writes through a link in another folder and the real path at once: all kept"

# The temporaries of writers that are gone are removed under the lock by the
# next save; a live writer's, and a name that is not one, are left alone.
sh -c 'exit 0' &
dead=$!
wait $dead
printf 'x' >"$work/.ar0330-state.$dead.0.tmp"
printf 'x' >"$work/.ar0330-state.$dead.17.tmp"
printf 'x' >"$work/.ar0330-state.$$.0.tmp"
printf 'x' >"$work/.ar0330-state.$dead.tmp"
replay_exec "$work/stale.state" i2ctransfer -y 0 w4@0x10 0x30 0x12 0x00 0x01
[ ! -e "$work/.ar0330-state.$dead.0.tmp" ] && [ ! -e "$work/.ar0330-state.$dead.17.tmp" ] ||
    fail "a dead writer's temporary is left"
[ -e "$work/.ar0330-state.$$.0.tmp" ] || fail "a live writer's temporary was removed"
[ -e "$work/.ar0330-state.$dead.tmp" ] || fail "a name that is not a temporary's was removed"
rm -f "$work/.ar0330-state.$$.0.tmp" "$work/.ar0330-state.$dead.tmp"
echo "dead writers' temporaries removed, the others left"

# Every name a file may have works, the longest too; an error names it on
# one line, its control characters escaped.
long=$(printf '%0255d' 0)
replay_exec "$work/$long" i2ctransfer -y 0 w4@0x10 0x30 0x12 0x00 0x03
[ "$(cat "$work/$long")" = "0x3012 0x0003" ] || fail "a 255-byte name: $(cat "$work/$long")"
newline="$work/two
lines.state"
printf 'garbage\n' >"$newline"
status=0
replay_exec "$newline" i2ctransfer -y 0 w2@0x10 0x30 0x12 r2 >/dev/null 2>"$work/bad.err" || status=$?
[ "$status" -eq 1 ] && ! grep -q '^lines' "$work/bad.err" &&
    grep -q '^ar0330 simulated bus: .*/two\\nlines.state:1: unreadable' "$work/bad.err" ||
    fail "a name with a newline: $(cat "$work/bad.err")"
echo "a 255-byte name saved; a newline in a name escaped"

# A symlinked state path keeps its link; the link's target holds the sensor.
mkdir "$work/real"
ln -s real/sensor.state "$work/link.state"
replay_exec "$work/link.state" i2ctransfer -y 0 w4@0x10 0x30 0x12 0x05 0x14
replay_exec "$work/link.state" i2ctransfer -y 0 w4@0x10 0x30 0x60 0x00 0x12
[ -L "$work/link.state" ] || fail "the state link was replaced"
[ "$(cat "$work/real/sensor.state")" = "$(printf '0x3012 0x0514\n0x3060 0x0012')" ] ||
    fail "the link's target holds: $(cat "$work/real/sensor.state")"
got=$(replay_exec "$work/link.state" i2ctransfer -y 0 w2@0x10 0x30 0x12 r2)
[ "$got" = "0x05 0x14" ] || fail "read back through the link: '$got'"

# A link planted at the old fixed temporary name is neither followed nor
# truncated.
echo precious >"$work/victim"
ln -s victim "$work/planted.state.tmp"
replay_exec "$work/planted.state" i2ctransfer -y 0 w4@0x10 0x30 0x12 0x00 0x07
[ "$(cat "$work/victim")" = precious ] || fail "the planted link's target was written"
[ -L "$work/planted.state.tmp" ] || fail "the planted link is gone"
[ "$(cat "$work/planted.state")" = "0x3012 0x0007" ] || fail "planted: $(cat "$work/planted.state")"
echo "symlinked state kept its link; a planted link was left alone"
