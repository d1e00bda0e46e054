#!/usr/bin/python3
"""Reads and makes offline trend settings files for the tests, apart from the view's own code.

  offline_trend_file.py read FILE        prints every field as name=value, one a line
  offline_trend_file.py make FILE KIND   writes a file: good, short, long, empty, loop, bad-<field>
"""
import struct
import sys

SIZE = 1256
HEAD = ["autoScale", "screenChoice", "timeBase", "fill", "grid", "labels", "scaleValues", "autoWaveform"]
ENTRY = "<Iiiidd"  # colour, item, order, shown, upper, lower


def read(path):
    data = open(path, "rb").read()
    assert len(data) == SIZE, len(data)
    out = []
    for i, name in enumerate(HEAD):
        out.append((name, struct.unpack_from("<i", data, 4 * i)[0]))
    for n in range(16):
        for kind, at in (("n", 32 + 64 * n), ("h", 64 + 64 * n)):
            colour, item, order, shown, upper, lower = struct.unpack_from(ENTRY, data, at)
            out += [(f"{kind}{n}.colour", colour), (f"{kind}{n}.item", item), (f"{kind}{n}.order", order),
                    (f"{kind}{n}.shown", shown), (f"{kind}{n}.upper", repr(upper)),
                    (f"{kind}{n}.lower", repr(lower))]
    out.append(("newest", struct.unpack_from("<i", data, 1056)[0]))
    for n in range(16):
        previous, rank, screen = struct.unpack_from("<iii", data, 1060 + 12 * n)
        out += [(f"s{n}.previous", previous), (f"s{n}.rank", rank), (f"s{n}.screen", screen)]
    out.append(("screenCount", struct.unpack_from("<i", data, 1252)[0]))
    for name, value in out:
        print(f"{name}={value}")


def good():
    # Three screens, 50 s/div, points, scale, labels off, scale values on, auto scale off; trends 2, 5
    # and 9 drawn (9 newest), each entry with its own item, order, colour and bounds.
    b = bytearray(SIZE)
    struct.pack_into("<8i", b, 0, 0, 2, 4, 1, 2, 0, 1, 0)
    for n in range(16):
        shown = 1 if n in (2, 5, 9) else 0
        struct.pack_into(ENTRY, b, 32 + 64 * n, 0x010203 + n, (n * 9) % 133, n * 8, shown, 250.5 + n,
                         -12.25 - n)
        struct.pack_into(ENTRY, b, 64 + 64 * n, 0x102030 + n, (n * 3) % 25, n * 16, 1 - shown, 1e-3 * n,
                         -7.5 * n)
    struct.pack_into("<i", b, 1056, 9)
    slots = {2: (-1, 0, 2), 5: (2, 1, 2), 9: (5, 2, 0)}
    for n in range(16):
        struct.pack_into("<iii", b, 1060 + 12 * n, *slots.get(n, (-1, -1, n % 3)))
    struct.pack_into("<i", b, 1252, 3)
    return b


BAD = {
    "screens0": (1252, "<i", 0),
    "screens5": (1252, "<i", 5),
    "choice4": (4, "<i", 4),
    "timebase7": (8, "<i", 7),
    "grid3": (16, "<i", 3),
    "auto2": (0, "<i", 2),
    "item133": (32 + 64 * 3 + 4, "<i", 133),
    "itemneg": (32 + 64 * 3 + 4, "<i", -1),
    "iecitem25": (64 + 64 * 3 + 4, "<i", 25),
    "order129": (32 + 64 * 4 + 8, "<i", 129),
    "iecorder257": (64 + 64 * 4 + 8, "<i", 257),
    "colour0": (32 + 64 * 6, "<I", 0),
    "colourhigh": (64 + 64 * 6, "<I", 0x1000000),
    "shown2": (32 + 64 * 7 + 12, "<i", 2),
    "uppernan": (32 + 64 * 8 + 16, "<d", float("nan")),
    "lowerinf": (64 + 64 * 8 + 24, "<d", float("inf")),
}


def make(path, kind):
    b = good()
    if kind == "short":
        b = b[:SIZE - 1]
    elif kind == "long":
        b += b"\0"
    elif kind == "empty":
        b = b""
    elif kind == "loop":
        # 9 -> 5 -> 9: the walk from the newest never reaches rank 0.
        struct.pack_into("<iii", b, 1060 + 12 * 5, 9, 1, 2)
    elif kind == "rank16":
        struct.pack_into("<iii", b, 1060 + 12 * 9, 5, 16, 0)
    elif kind == "newest16":
        struct.pack_into("<i", b, 1056, 16)
    elif kind == "screen3":
        struct.pack_into("<iii", b, 1060 + 12 * 11, -1, -1, 3)
    elif kind != "good":
        at, form, value = BAD[kind[len("bad-"):]]
        struct.pack_into(form, b, at, value)
    open(path, "wb").write(b)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read(sys.argv[2])
    else:
        make(sys.argv[2], sys.argv[3])
