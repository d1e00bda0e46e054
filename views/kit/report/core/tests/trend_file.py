#!/usr/bin/python3
"""Reads and makes trend settings files for the tests, apart from the view's own code.

  trend_file.py read FILE        prints every field as name=value, one a line
  trend_file.py make FILE KIND   writes a file: good, short, long, or bad-<field>
"""
import struct
import sys

HEAD = ["autoScale", "screenIndex", "timeBase", "pointMode", "graticule", "showLabels", "scaleValues",
        "followTime"]


def read(path):
    data = open(path, "rb").read()
    assert len(data) == 744, len(data)
    out = []
    for i, name in enumerate(HEAD):
        out.append((name, struct.unpack_from("<i", data, 4 * i)[0]))
    for n in range(16):
        colour, item, order, enabled, upper, lower = struct.unpack_from("<Iiiidd", data, 32 + 32 * n)
        out += [(f"t{n}.colour", colour), (f"t{n}.item", item), (f"t{n}.order", order),
                (f"t{n}.enabled", enabled), (f"t{n}.upper", repr(upper)), (f"t{n}.lower", repr(lower))]
    out.append(("lastTraced", struct.unpack_from("<i", data, 544)[0]))
    for n in range(16):
        previous, serial, screen = struct.unpack_from("<iii", data, 548 + 12 * n)
        out += [(f"a{n}.previous", previous), (f"a{n}.serial", serial), (f"a{n}.screen", screen)]
    out.append(("screenCount", struct.unpack_from("<i", data, 740)[0]))
    for name, value in out:
        print(f"{name}={value}")


def good():
    # Three screens, time base 4, points, scale graticule, trend 5 on with its own limits.
    b = bytearray(744)
    struct.pack_into("<8i", b, 0, 0, 2, 4, 1, 2, 0, 1, 0)
    for n in range(16):
        struct.pack_into("<Iiiidd", b, 32 + 32 * n, 0x010203 + n, (n * 7) % 126, n * 30, 1 if n == 5 else 0,
                         250.5 + n, -12.25 - n)
    struct.pack_into("<i", b, 544, 5)
    for n in range(16):
        struct.pack_into("<iii", b, 548 + 12 * n, -1, 0 if n == 5 else -1, n % 3)
    struct.pack_into("<i", b, 740, 3)
    return b


def make(path, kind):
    b = good()
    if kind == "short":
        b = b[:743]
    elif kind == "long":
        b += b"\0"
    elif kind == "empty":
        b = b""
    elif kind != "good":
        field = kind[len("bad-"):]
        bad = {
            "screens0": (740, "<i", 0),  # a screen count of 0 would divide by zero
            "screens5": (740, "<i", 5),
            "index4": (4, "<i", 4),
            "timebase": (8, "<i", 7),
            "graticule": (16, "<i", 3),
            "item126": (32 + 32 * 3 + 4, "<i", 126),
            "itemneg": (32 + 4, "<i", -1),
            "order": (32 + 8, "<i", 501),
            "enabled": (32 + 12, "<i", 2),
            "colour0": (32 + 32 * 15, "<I", 0),
            "crossed": (32 + 32 * 2 + 16, "<d", -50.0),  # upper below lower
            "nan": (32 + 24, "<d", float("nan")),
            "screen4": (548 + 12 * 7 + 8, "<i", 3),  # screen beyond the three screens
            "serial": (548 + 4, "<i", 16),
            "last": (544, "<i", 16),
        }[field]
        struct.pack_into(bad[1], b, bad[0], bad[2])
    open(path, "wb").write(b)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read(sys.argv[2])
    else:
        make(sys.argv[2], sys.argv[3])
