#!/usr/bin/env python3
"""One column of a power-meter CSV recording over its segments, in the given file order: per frame the
value as "%.4f", or "gap" for the meters' state texts. Usage: read_trend_column.py COLUMN FILE..."""
import sys

STATES = {"------", "ERROR", "---OF-", "---OL-", "NAN", "INF"}
column = sys.argv[1]
for path in sys.argv[2:]:
    lines = open(path, "rb").read().decode("gbk").replace("\r", "").split("\n")
    header = [h for h in lines[0].split(",") if h]
    at = header.index(column)
    for line in lines[1:]:
        if not line.strip():
            continue
        text = line.split(",")[at].strip()
        print("gap" if text in STATES else "%.4f" % float(text))
