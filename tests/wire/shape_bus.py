#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""shape_bus.py IN.vcd OUT.vcd [OPTION...]

Lays the transfers of a bus capture out again as a real bus and a real logic
analyser would: IN is a Value Change Dump of SCL and SDA with clean edges
(ar0330-sim --vcd); OUT has the same transfers, each begun no earlier than
in IN and with at least the idle time IN left after the transfer before, so
that pauses and frame periods hold, but clocked by a controller:

  --bus HZ       SCL clock (not rounded to the analyser's grid)
  --low F        part of each SCL period that SCL is low (0.5)
  --hold NS      SDA changes this long after SCL falls
  --jitter NS    every edge moved by up to this much, either way (seeded)
  --byte-gap NS  SCL held low this much longer after each ACK
  --stretch NS   the addressed device holds SCL low this much longer before
                 each ACK clock (clock stretching)
  --others       in every gap of 3 ms or more, another device (0x50) read
                 with a repeated start: one byte written, two read
  --rate HZ      the analyser's sample rate: each edge lands on the first
                 sample at or after it; the dump's time unit is one sample
  --names A,B    the channel names (SCL,SDA)
  --seed N       of the jitter (1)
"""
import argparse
import math
import random
import sys


def read_transfers(path):
    """The transfers of a clean dump: (start s, stop s, [(byte, ack bit)])."""
    unit = None
    ids = {}
    scl = sda = 1
    now = 0
    bits = []
    transfers = []
    start = None
    with open(path) as f:
        text = f.read().split()
    i = 0
    while i < len(text):
        word = text[i]
        if word == "$timescale":
            number, scale = text[i + 1], text[i + 2]
            unit = float(number) * {"s": 1, "ms": 1e-3, "us": 1e-6, "ns": 1e-9, "ps": 1e-12}[scale]
            i += 3
        elif word == "$var":
            ids[text[i + 3]] = text[i + 4]
            i += 5
        elif word.startswith("#"):
            now = int(word[1:]) * unit
            i += 1
        elif word[0] in "01" and word[1:] in ids:
            level = int(word[0])
            name = ids[word[1:]]
            if name == "SCL":
                if level and not scl and start is not None:
                    bits.append(sda)
                scl = level
            else:
                if scl and sda and not level:  # start
                    start = now
                    bits = []
                elif scl and level and not sda and start is not None:  # stop
                    data = [(int("".join(map(str, bits[k:k + 8])), 2), bits[k + 8])
                            for k in range(0, len(bits) - 8, 9)]
                    transfers.append((start, now, data))
                    start = None
                sda = level
            i += 1
        else:
            i += 1
    return transfers


class Bus:
    def __init__(self, o):
        self.o = o
        self.period = 1.0 / o.bus
        self.low = o.low * self.period
        self.high = self.period - self.low
        self.hold = o.hold * 1e-9
        self.random = random.Random(o.seed)
        self.edges = []  # (time s, line, level)
        self.t = 0.0  # where the next edge is laid
        self.last = {"SCL": 0.0, "SDA": 0.0}

    def jitter(self, t, most=None):
        j = self.o.jitter * 1e-9
        if most is not None:
            j = min(j, most)
        return t + self.random.uniform(-j, j)

    def edge(self, t, line, level, after=0.0):
        # Each line's edges in order, each at least `after` past the last.
        t = max(t, self.last[line] + 1e-9, after)
        self.last[line] = t
        self.edges.append((t, line, level))
        return t

    def start(self, t):
        """SDA falls while SCL is high, then SCL falls: SCL low from the return."""
        sda = self.edge(self.jitter(t), "SDA", 0)
        return self.edge(self.jitter(sda + self.high), "SCL", 0, sda + 1e-9)

    def bit(self, fall, level, extra=0.0):
        """From SCL falling at `fall`: SDA set, SCL high, SCL falls again."""
        rise = self.jitter(fall + self.low + extra)
        sda = self.jitter(fall + self.hold, self.hold / 2)
        sda = min(sda, rise - 1e-9)
        self.edge(sda, "SDA", level, fall + 1e-9)
        rise = self.edge(rise, "SCL", 1, sda + 1e-9)
        return self.edge(self.jitter(rise + self.high), "SCL", 0, rise + 1e-9)

    def byte(self, fall, value, ack, first):
        for k in range(7, -1, -1):
            extra = self.o.byte_gap * 1e-9 if k == 7 and not first else 0.0
            fall = self.bit(fall, value >> k & 1, extra)
        return self.bit(fall, ack, self.o.stretch * 1e-9)

    def repeated_start(self, fall):
        """SDA released while SCL is low, SCL rises, SDA falls, SCL falls."""
        return self.start(self.bit_high(fall))

    def bit_high(self, fall):
        rise = self.jitter(fall + self.low)
        sda = min(self.jitter(fall + self.hold, self.hold / 2), rise - 1e-9)
        self.edge(sda, "SDA", 1, fall + 1e-9)
        return self.edge(rise, "SCL", 1, sda + 1e-9) + self.high

    def stop(self, fall):
        """SDA low while SCL is low, SCL rises, then SDA: the stop's time."""
        rise = self.jitter(fall + self.low)
        sda = min(self.jitter(fall + self.hold, self.hold / 2), rise - 1e-9)
        self.edge(sda, "SDA", 0, fall + 1e-9)
        rise = self.edge(rise, "SCL", 1, sda + 1e-9)
        return self.edge(self.jitter(rise + self.high), "SDA", 1, rise + 1e-9)

    def transfer(self, t, data):
        fall = self.start(t)
        for n, (value, ack) in enumerate(data):
            fall = self.byte(fall, value, ack, n == 0)
        return self.stop(fall)

    def other_read(self, t):
        fall = self.start(t)
        fall = self.byte(fall, 0x50 << 1, 0, True)
        fall = self.byte(fall, 0x00, 0, False)
        fall = self.repeated_start(fall)
        fall = self.byte(fall, 0x50 << 1 | 1, 0, True)
        fall = self.byte(fall, 0x12, 0, False)
        fall = self.byte(fall, 0x34, 1, False)  # the master ends the read
        return self.stop(fall)


def timescale(rate):
    ns = 1e9 / rate
    if abs(ns - round(ns)) < 1e-9:
        return "%d ns" % round(ns)
    return "%d fs" % round(1e15 / rate)


def main():
    p = argparse.ArgumentParser(usage=__doc__)
    p.add_argument("input")
    p.add_argument("output")
    p.add_argument("--bus", type=float, default=100e3)
    p.add_argument("--low", type=float, default=0.5)
    p.add_argument("--hold", type=float, default=300.0)
    p.add_argument("--jitter", type=float, default=0.0)
    p.add_argument("--byte-gap", type=float, default=0.0)
    p.add_argument("--stretch", type=float, default=0.0)
    p.add_argument("--others", action="store_true")
    p.add_argument("--rate", type=float, default=10e6)
    p.add_argument("--names", default="SCL,SDA")
    p.add_argument("--seed", type=int, default=1)
    o = p.parse_args()

    transfers = read_transfers(o.input)
    if not transfers:
        sys.exit("shape_bus.py: no transfer in " + o.input)
    bus = Bus(o)
    stop = 0.0
    last_stop = None
    for start, old_stop, data in transfers:
        idle = start - last_stop if last_stop is not None else start
        if o.others and last_stop is not None and idle >= 3e-3:
            bus.other_read(stop + 1e-3)
        stop = bus.transfer(max(start, stop + idle), data)
        last_stop = old_stop

    scl, sda = o.names.split(",")
    out = ["$timescale %s $end" % timescale(o.rate), "$scope module bus $end",
           "$var wire 1 ! %s $end" % scl, "$var wire 1 \" %s $end" % sda,
           "$upscope $end", "$enddefinitions $end", "#0", "1!", "1\""]
    code = {"SCL": "!", "SDA": "\""}
    at = 0
    for t, line, level in sorted(bus.edges, key=lambda e: e[0]):
        sample = math.ceil(t * o.rate - 1e-6)
        if sample != at:
            out.append("#%d" % sample)
            at = sample
        out.append("%d%s" % (level, code[line]))
    out.append("#%d" % (at + math.ceil(20 * o.rate / o.bus)))
    with open(o.output, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
