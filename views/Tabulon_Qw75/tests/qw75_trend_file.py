#!/usr/bin/env python3
"""The QW750 trend settings file, read and written by struct apart from the view's codec.

read PATH: "size N", the eight header words as "H0".."H7", one line per entry "E<i>.<k> colour item order
shown upper lower" (i trend 1..16, k array 1..4: normal, IEC, cycle, flicker), "newest N", one line per
slot "S<i> previous rank screen", "count C".
write PATH [--cut N] [--count C] [--header a,...] [--entry i.k:colour,item,order,shown,upper,lower] ...
[--slot i:previous,rank,screen] ... [--newest N]: a whole record over colour 1, item 0, bounds 100/-100 and
-1 slots, then only its first N bytes."""
import argparse
import struct

p = argparse.ArgumentParser()
p.add_argument("mode", choices=["read", "write"])
p.add_argument("path")
p.add_argument("--cut", type=int)
p.add_argument("--count", type=int, default=1)
p.add_argument("--header")
p.add_argument("--entry", action="append", default=[])
p.add_argument("--slot", action="append", default=[])
p.add_argument("--newest", type=int, default=0)
a = p.parse_args()

if a.mode == "read":
    b = open(a.path, "rb").read()
    print("size", len(b))
    for i in range(8):
        print("H%d" % i, struct.unpack_from("<i", b, 4 * i)[0])
    at = 32
    for i in range(16):
        for k in range(4):
            print("E%d.%d %d %d %d %d %g %g" % ((i + 1, k + 1) + struct.unpack_from("<iiiidd", b, at)))
            at += 32
    print("newest", struct.unpack_from("<i", b, at)[0])
    at += 4
    for i in range(16):
        print("S%d %d %d %d" % ((i + 1,) + struct.unpack_from("<iii", b, at)))
        at += 12
    print("count", struct.unpack_from("<i", b, at)[0])
else:
    header = [int(v) for v in a.header.split(",")] if a.header else [1, 0, 2, 0, 0, 1, 1, 1]
    entries = {(i, k): [1, 0, 0, 0, 100.0, -100.0] for i in range(1, 17) for k in range(1, 5)}
    for spec in a.entry:
        key, fields = spec.split(":")
        i, k = key.split(".")
        v = fields.split(",")
        entries[(int(i), int(k))] = [int(v[0]), int(v[1]), int(v[2]), int(v[3]), float(v[4]), float(v[5])]
    slots = {i: [-1, -1, -1] for i in range(1, 17)}
    for spec in a.slot:
        i, fields = spec.split(":")
        slots[int(i)] = [int(x) for x in fields.split(",")]
    b = struct.pack("<8i", *header)
    for i in range(1, 17):
        for k in range(1, 5):
            b += struct.pack("<iiiidd", *entries[(i, k)])
    b += struct.pack("<i", a.newest)
    for i in range(1, 17):
        b += struct.pack("<iii", *slots[i])
    b += struct.pack("<i", a.count)
    assert len(b) == 2280
    open(a.path, "wb").write(b[: a.cut] if a.cut is not None else b)
