#!/usr/bin/env python3
"""Writes a power-meter CSV recording as the meters' files are laid out: a header of "Date", "Time" and
the value columns, then one line per frame; GBK text (the sigma tag), CR LF lines, or LF lines with every
field ended by "," as the list view writes them (--lf). Segment i (1-based) is <base><i>.csv.

Frame f of the whole recording (0-based) holds, for element n (1..N) and the sigma group (n = 4):
U = 200 + 10 n + f / 4, I = n + f / 100, P = U * I rounded to three decimals, Math = 5.5,
Uk order k = 230 / k + n (k 1..3, Total 300 + n, DC 0.25 n); frame 2 holds "------" for I of element 1
and "---OL-" for P of element 1."""
import argparse
import datetime
import os

p = argparse.ArgumentParser()
p.add_argument("--out", required=True)
p.add_argument("--model", default="QW46")
p.add_argument("--segments", type=int, default=1)
p.add_argument("--frames", type=int, default=5, help="frames per segment")
p.add_argument("--step-ms", type=int, default=1000)
p.add_argument("--start", default="2024-03-05 23:59:58")
p.add_argument("--base", default="PM_CSV_Data_")
p.add_argument("--lf", action="store_true")
p.add_argument("--utf8", action="store_true", help="saved as UTF-8 (as an editor may save it)")
p.add_argument("--utf16", action="store_true", help='saved as UTF-16 with its mark (a spreadsheet\'s "Unicode text")')
p.add_argument("--utf16-bare", choices=["le", "be"], help="saved as UTF-16 of that byte order without a mark")
p.add_argument("--nul", action="store_true", help="a NUL byte after the first frame's first value (GBK)")
a = p.parse_args()

elements = {"QW41": 1, "QW45": 2, "QW46": 3}[a.model]
tagged = a.model != "QW41"
groups = list(range(1, elements + 1)) + ([4] if tagged else [])


def tag(n):
    if not tagged:
        return ""
    return "<E-Σ>" if n == 4 else "<E-%d>" % n


columns = []
for item in ("U", "I", "P"):
    for n in groups:
        columns.append((item, n, None))
columns.append(("Math", 0, None))
for n in range(1, elements + 1):
    for k in ("Total", "DC", 1, 2, 3):
        columns.append(("Uk", n, k))


def name(col):
    item, n, k = col
    if item == "Math":
        return "Math"
    text = item + tag(n)
    if k is not None:
        text += "<K-%s>" % k
    return text


def value(col, f):
    item, n, k = col
    u = 200 + 10 * n + f / 4
    i = n + f / 100
    if item == "U":
        return "%.3f" % u
    if item == "I":
        return "------" if (f == 2 and n == 1) else "%.3f" % i
    if item == "P":
        return "---OL-" if (f == 2 and n == 1) else "%.3f" % round(u * i, 3)
    if item == "Math":
        return "5.5"
    if k == "Total":
        return "%.3f" % (300 + n)
    if k == "DC":
        return "%.3f" % (0.25 * n)
    return "%.4f" % (230 / k + n)


start = datetime.datetime.strptime(a.start, "%Y-%m-%d %H:%M:%S")
os.makedirs(a.out, exist_ok=True)
end = "\n" if a.lf else "\r\n"
sep_end = "," if a.lf else ""
f = 0
for s in range(1, a.segments + 1):
    lines = [",".join(["Date", "Time"] + [name(c) for c in columns]) + sep_end]
    for _ in range(a.frames):
        t = start + datetime.timedelta(milliseconds=a.step_ms * f)
        fields = [t.strftime("%Y/%m/%d"), "%02d:%02d:%02d:%03d" % (t.hour, t.minute, t.second, t.microsecond // 1000)]
        fields += [value(c, f) for c in columns]
        if a.nul and f == 0:
            fields[2] += "\0"
        lines.append(",".join(fields) + sep_end)
        f += 1
    with open(os.path.join(a.out, "%s%d.csv" % (a.base, s)), "wb") as out:
        text = end.join(lines) + end
        if a.utf16:
            data = text.encode("utf-16")
        elif a.utf16_bare:
            data = text.encode("utf-16-" + a.utf16_bare)
        else:
            data = text.encode("utf-8" if a.utf8 else "gbk")
        out.write(data)
