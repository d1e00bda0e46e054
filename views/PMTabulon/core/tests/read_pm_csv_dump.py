#!/usr/bin/env python3
"""Prints what PmCsvDump prints for a power-meter CSV recording, read with Python's csv rules alone: the
model from the element tags, the interval of the first two frames, the frame count, then per frame its
time and every value field as text ("%.6f" for numbers, the state texts as they stand)."""
import datetime
import re
import sys

STATES = ["------", "ERROR", "---OF-", "---OL-", "NAN", "INF"]


def fields_of(line):
    line = line.rstrip("\n")
    parts = re.split(",|\r", line)
    return parts[:-1]  # a field counts only when a separator closes it


def value_text(text):
    text = text.lstrip(" \t")
    m = re.match(r"-?\d*(\.\d*)?", text)
    if len(text) > 0 and (text[:1].isdigit() or text[1:2].isdigit()):
        number = m.group(0)
        number = number if number not in ("", "-", ".", "-.") else "0"
        if number.endswith("."):
            number += "0"
        return "%.6f" % float(number)
    for s in STATES:
        if text.startswith(s):
            return s
    return "ERROR"


def parse_time(date, time):
    d = [int(x) if x.isdigit() else 0 for x in (date.split("/") + ["0", "0", "0"])[:3]]
    t = [int(x) if x.isdigit() else 0 for x in (time.split(":") + ["0", "0", "0", "0"])[:4]]
    return d + t


def main():
    frames = []
    header = None
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            lines = f.read().decode("gbk").split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        header = fields_of(lines[0] + "\n")
        for line in lines[1:]:
            frames.append(fields_of(line + "\n"))
    model = "QW41"
    for name in header:
        if "<E-" in name:
            model = "QW45"
            if "<E-3>" in name:
                model = "QW46"
                break
    interval = 2000
    if len(frames) > 1:
        t0, t1 = (datetime.datetime(*parse_time(fr[0], fr[1])[:6]) + datetime.timedelta(
            milliseconds=parse_time(fr[0], fr[1])[6]) for fr in frames[:2])
        step = int((t1 - t0).total_seconds() * 1000)
        interval = step if step > 0 else 1000
    print("model %s" % model)
    print("interval %d" % interval)
    print("frames %d" % len(frames))
    for fr in frames:
        y, mo, d, h, mi, s, ms = parse_time(fr[0], fr[1])
        values = [value_text(x) for x in fr[2:]]
        print("%u-%u-%u  %.2u:%.2u:%.2u:%.3u" % (y, mo, d, h, mi, s, ms) + "\t" + "\t".join(values))


main()
