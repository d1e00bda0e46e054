#!/usr/bin/python3
"""Checks the CSV files of one power-meter store run, byte by byte.

Usage: read_pm_csv.py SPEC.json

The spec names the run folder, the settings the run was made with and, per file, the readings it must
hold. Readings are the test's synthetic ones: reading i, element e holds
  normal value j        = i + 100 e + 0.001 j
  integration value j   = i + 10 e + 0.25 + j
  harmonic entry r, col c = i + 0.01 (10 r + c)
  Uthd = 1.5 + e, Ithd = 2.5 + e
Everything but the clock fields is compared as bytes; the clock fields must have their exact shape and
never go backwards. Prints "OK" and exits 0, or prints the first difference and exits 1.
"""
import json
import os
import re
import sys

STEMS = ["U", "I", "P", "S", "Q", "PF", "Angle", "Ufreq", "Ifreq", "Upeak(+)", "Upeak(-)", "Ipeak(+)",
         "Ipeak(-)", "Ppeak(+)", "Ppeak(-)", "Math", "IntegTime", "Wh", "Wh(+)", "Wh(-)", "Ah", "Ah(+)",
         "Ah(-)", "Uk", "Ik", "Pk", "PFk(1)", "Udegreek", "Idegreek", "Uhdfk", "Ihdfk", "Phdfk", "Uthd", "Ithd"]
ORDER_ITEMS = {23, 24, 25, 27, 28, 29, 30, 31}
# item -> where its value sits in a reading
NORMAL_INDEX = {0: 0, 1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 6: 6, 7: 7, 8: 8, 9: 9, 10: 10, 11: 12, 12: 11,
                13: 13, 14: 14, 15: 15}
HARM_COLUMN = {23: 0, 24: 1, 25: 2, 27: 5, 28: 6, 29: 7, 30: 8, 31: 9}
SIGMA = "Σ".encode("gbk")  # the wiring-group tag's character in the Chinese code page
CLOCK = re.compile(rb"^\d{4}/\d{2}/\d{2},\d{2}:\d{2}:\d{2}:\d{3},")


def columns(spec):
    """(name bytes, item, element, order) for every column, in file order."""
    model, ch, items = spec["model"], spec["channels"], spec["items"]
    first, last = spec["orderBegin"], spec["orderEnd"]
    out = []
    if model == 1:
        if not ch[0]:
            return out
        for i in range(34):
            if not items[i]:
                continue
            if i in ORDER_ITEMS:
                out += [(f"{STEMS[i]}<K-{k}>".encode(), i, 0, k) for k in range(first, last + 1)]
            else:
                out.append((STEMS[i].encode(), i, 0, 0))
        return out
    anyc = any(ch)
    for i in range(34):
        if not items[i]:
            continue
        if i in (15, 16):
            if anyc:
                out.append((STEMS[i].encode(), i, 0, 0))
            continue
        for e in range(4):
            if not ch[e] or (e == 3 and i >= 23):
                continue
            tag = b"<E-" + (SIGMA if e == 3 else str(e + 1).encode()) + b">"
            name = STEMS[i].encode() + tag
            if i in ORDER_ITEMS:
                out += [(name + f"<K-{k}>".encode(), i, e, k) for k in range(first, last + 1)]
            else:
                out.append((name, i, e, 0))
    return out


def value(i, item, e, k):
    if item in NORMAL_INDEX:
        return i + 100 * e + 0.001 * NORMAL_INDEX[item]
    if 16 <= item <= 22:
        return i + 10 * e + 0.25 + (item - 16)
    if item == 32:
        return 1.5 + e
    if item == 33:
        return 2.5 + e
    if item == 26:
        return i + 0.01 * (10 * 0 + 3)
    return i + 0.01 * (10 * (k - 1) + HARM_COLUMN[item])


def text(v):
    for code, t in ((9.91e37, "NAN"), (9.9e37, "INF"), (9.89e37, "------"), (9.88e37, "---OL-"),
                    (9.87e37, "---OF-"), (9.86e37, "ERROR")):
        if abs(v - code) < 1e-7:
            return t
    return "%0.5f" % v


def check_file(path, spec, readings):
    data = open(path, "rb").read()
    cols = columns(spec)
    header = b"Date,Time," + b"".join(name + b"," for name, _, _, _ in cols) + b"\n"
    if not data.startswith(header):
        return f"{path}: header differs: {data[:len(header)]!r}"
    if b"\r" in data:
        return f"{path}: carriage return found"
    if not data.endswith(b"\n"):
        return f"{path}: does not end in a line feed"
    lines = data[len(header):].split(b"\n")[:-1]
    if len(lines) != len(readings):
        return f"{path}: {len(lines)} data lines, expected {len(readings)}"
    last_clock = b""
    for n, (line, i) in enumerate(zip(lines, readings)):
        m = CLOCK.match(line)
        if not m:
            return f"{path}: line {n + 1}: clock fields malformed: {line[:40]!r}"
        clock = m.group(0)
        if clock < last_clock:
            return f"{path}: line {n + 1}: time goes backwards"
        last_clock = clock
        want = "".join(text(value(i, item, e, k)) + "," for _, item, e, k in cols).encode("ascii")
        if line[len(clock):] != want:
            return f"{path}: line {n + 1} (reading {i}) differs"
    return None


def main():
    spec = json.load(open(sys.argv[1]))
    folder = spec["folder"]
    want = {f["name"]: list(range(f["first"], f["last"] + 1)) + f.get("extra", []) for f in spec["files"]}
    have = sorted(os.listdir(folder))
    if have != sorted(want):
        print(f"files {have}, expected {sorted(want)}")
        return 1
    for name, readings in want.items():
        problem = check_file(os.path.join(folder, name), spec, readings)
        if problem:
            print(problem)
            return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
