#!/usr/bin/env python3
"""The power-meter report's trend settings file, read and written by struct apart from the view's codec.

read PATH: prints "size N", the eight header words, one line per trend "T<n> colour item order shown yMax yMin",
"head H", one line per assignment "A<n> previous position screen" and "count C".
write PATH [--cut N] [--count C] [--header a,b,...] [--trend n:colour,item,order,shown,ymax,ymin] ...
[--assign n:previous,position,screen] [--head H]: writes a whole record of the given fields over zeros,
defaults of colour 1 and -1 assignments, then keeps only its first N bytes."""
import argparse
import struct
import sys

HEADER = "autoScale screenLayout timePerDiv fillMode scaleMode showLabels showScaleValues markerType".split()


def read(path):
    b = open(path, "rb").read()
    print("size", len(b))
    for i, name in enumerate(HEADER):
        print(name, struct.unpack_from("<i", b, 4 * i)[0])
    for n in range(16):
        colour, item, order, shown, ymax, ymin = struct.unpack_from("<iiiidd", b, 32 + 32 * n)
        print("T%d %d %d %d %d %g %g" % (n + 1, colour, item, order, shown, ymax, ymin))
    print("head", struct.unpack_from("<i", b, 544)[0])
    for n in range(16):
        print("A%d %d %d %d" % ((n + 1,) + struct.unpack_from("<iii", b, 548 + 12 * n)))
    print("count", struct.unpack_from("<i", b, 740)[0])


def write(a):
    header = [int(v) for v in a.header.split(",")] if a.header else [1, 0, 2, 0, 0, 1, 1, 0]
    trends = [[1, n, 0, 0, 100.0, -100.0] for n in range(16)]
    for spec in a.trend:
        n, fields = spec.split(":")
        v = fields.split(",")
        trends[int(n) - 1] = [int(v[0]), int(v[1]), int(v[2]), int(v[3]), float(v[4]), float(v[5])]
    assigns = [[-1, -1, -1] for _ in range(16)]
    for spec in a.assign:
        n, fields = spec.split(":")
        assigns[int(n) - 1] = [int(x) for x in fields.split(",")]
    b = struct.pack("<8i", *header)
    for t in trends:
        b += struct.pack("<iiiidd", *t)
    b += struct.pack("<i", a.head)
    for x in assigns:
        b += struct.pack("<iii", *x)
    b += struct.pack("<i", a.count)
    assert len(b) == 744
    open(a.path, "wb").write(b[: a.cut] if a.cut is not None else b)


p = argparse.ArgumentParser()
p.add_argument("mode", choices=["read", "write"])
p.add_argument("path")
p.add_argument("--cut", type=int)
p.add_argument("--count", type=int, default=1)
p.add_argument("--header")
p.add_argument("--trend", action="append", default=[])
p.add_argument("--assign", action="append", default=[])
p.add_argument("--head", type=int, default=0)
a = p.parse_args()
read(a.path) if a.mode == "read" else write(a)
sys.exit(0)
