#!/usr/bin/python3
"""Checks an exported characteristic-curve result table against the scenario the simulator played.

Usage: curve_ref.py <scenario.json> <table.csv> <PEMax> <tolerance>

Works out, apart from the suite's code, what each row must say: one row per level change of channel 1's
active power (the jump from one level to the next), judged at the new level with the scenario's lambda; the
simulator draws a pure sine, so the measured S is P / lambda and Q = +sqrt(S^2 - P^2). The characteristic
is the default curve (0, 1), (0.2, 1), (0.5, 1), (1, 0.9), interpolated piecewise-linearly by numpy; a
P/PEMax beyond it has no characteristic value. Prints one line per mismatch and "ok" when there is none.
"""
import csv
import json
import sys

import numpy as np

CURVE_X = [0.0, 0.2, 0.5, 1.0]
CURVE_Y = [1.0, 1.0, 1.0, 0.9]


def levels(scenario):
    out = []
    p = lam = None
    # Frame segments stand in the file's order.
    for seg in scenario["segments"]:
        p = seg.get("P", [p])[0]
        lam = seg.get("lambda", [lam])[0]
        if not out or out[-1][0] != p:
            out.append((p, lam))
    return out


def expected_rows(scenario, pemax, tolerance):
    rows = []
    lv = levels(scenario)
    for (before, _), (p, lam) in zip(lv, lv[1:]):
        s = p / abs(lam)
        q = np.sqrt(max(0.0, s * s - p * p))
        r = p / pemax
        row = {"hop": "%.2fW -> %.2fW" % (before, p), "P": p, "ratio": r, "S": s, "lambda": lam, "Q": q}
        if CURVE_X[0] <= r <= CURVE_X[-1]:
            lc = float(np.interp(r, CURVE_X, CURVE_Y))
            qc = np.sqrt(1 - lc * lc) * p / lc
            row.update(lambdaChar=lc, lambdaDiff=abs(lam - lc), qChar=qc, qDiff=abs(q - qc),
                       verdict="符合" if abs(q - qc) <= tolerance else "不符合")
        else:
            row.update(lambdaChar=None, verdict="不符合")
        rows.append(row)
    return rows


def number(text, unit=""):
    text = text.strip()
    if unit:
        if not text.endswith(" " + unit):
            raise ValueError("no unit %s in %r" % (unit, text))
        text = text[: -len(unit) - 1]
    return float(text)


def main():
    scenario = json.load(open(sys.argv[1], encoding="utf-8"))
    pemax = float(sys.argv[3])
    tolerance = float(sys.argv[4])
    with open(sys.argv[2], encoding="gbk", newline="") as f:
        table = [line for line in csv.reader(f)]
    problems = []
    want = expected_rows(scenario, pemax, tolerance)
    header = table[0] if table else []
    if header[:2] != ["P跳变", "P测量值"]:
        problems.append("header %r" % header)
    got = [r for r in table[1:] if r and r[0]]
    if len(got) != len(want):
        problems.append("%d rows, expected %d" % (len(got), len(want)))
    # Single-precision records: watts and vars to a few hundredths, lambda to the table's five decimals.
    for i, (g, w) in enumerate(zip(got, want)):
        def check(what, value, expected, tol):
            if abs(value - expected) > tol:
                problems.append("row %d %s: %r, expected %.6f" % (i + 1, what, value, expected))
        try:
            if g[0] != w["hop"]:
                problems.append("row %d hop %r, expected %r" % (i + 1, g[0], w["hop"]))
            check("P", number(g[1], "W"), w["P"], 0.05)
            check("P/PEMax", number(g[2]), w["ratio"], 1e-4)
            check("S", number(g[3], "VA"), w["S"], 0.05)
            check("lambda", number(g[4]), w["lambda"], 2e-5)
            check("Q", number(g[7], "var"), w["Q"], 0.05)
            if w["lambdaChar"] is None:
                for c in (5, 6, 8, 9):
                    if g[c] != "不存在":
                        problems.append("row %d column %d %r, expected 不存在" % (i + 1, c, g[c]))
            else:
                check("lambdaChar", number(g[5]), w["lambdaChar"], 1e-5)
                check("lambdaDiff", number(g[6]), w["lambdaDiff"], 2e-5)
                check("qChar", number(g[8], "var"), w["qChar"], 0.05)
                check("qDiff", number(g[9], "var"), w["qDiff"], 0.05)
            if g[10] != w["verdict"]:
                problems.append("row %d verdict %r, expected %r" % (i + 1, g[10], w["verdict"]))
        except (ValueError, IndexError) as e:
            problems.append("row %d: %s" % (i + 1, e))
    for p in problems:
        print(p)
    if not problems:
        print("ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
