#!/usr/bin/python3
"""The over-frequency result table worked out apart from the suite, from a simulator scenario.

usage: over_frequency_ref.py SCENARIO PEMAX CLICK1 ... CLICK6 [--element N] [--frames T0]

The unit's active power of element N (1-based, default 1) follows the scenario's segments; one frame a
second at scenario times T0, T0 + 1, ... (default 0). Step k is accepted at CLICKk (scenario seconds); its
frames are judged from 60 s after the click until the next click. Prints the table's CSV lines as the
suite's export writes them (UTF-8 here; the file itself is GBK).
"""
import json
import sys

import numpy as np

NOMINAL = [50.2, 50.7, 51.15, 50.7, 50.2, 50.0]
TITLES = ["50.2Hz", "50.70Hz", "51.15Hz", "50.70Hz", "50.2Hz", "50Hz"]


def power_at(segments, element, times):
    """P of the element at each time: the last segment at or before it that names the element's P."""
    p = np.zeros(len(times))
    for seg in sorted(segments, key=lambda s: s["t"]):
        values = seg.get("P")
        if values is not None and len(values) > element:
            p[times >= seg["t"]] = values[element]
    return p


def target(p0, f):
    # VDE-AR-N 4105: 40 % of the starting power per hertz above 50.2 Hz, nothing at or below it.
    return p0 - 0.4 * p0 * max(0.0, f - 50.2)


def main(argv):
    args = list(argv[1:])
    element, t0 = 0, 0.0
    if "--element" in args:
        i = args.index("--element")
        element = int(args[i + 1]) - 1
        del args[i : i + 2]
    if "--frames" in args:
        i = args.index("--frames")
        t0 = float(args[i + 1])
        del args[i : i + 2]
    scenario = json.load(open(args[0], encoding="utf-8"))
    pemax = float(args[1])
    clicks = [float(a) for a in args[2:8]]
    tol = 0.1 * pemax
    end = clicks[-1] + 3600
    times = np.arange(t0, end, 1.0)
    p = power_at(scenario["segments"], element, times)

    lines = ["频率指定值,有功功率测量值,有功功率指定值,有功功率偏差,偏差是否在10%PEMax范围内"]
    rows = []
    p0 = None
    for k, click in enumerate(clicks):
        until = clicks[k + 1] if k + 1 < len(clicks) else end
        judged = p[(times >= click + 60) & (times < until)]
        if p0 is None:
            p0 = judged[0]
        want = target(p0, NOMINAL[k])
        dev = np.abs(judged - want)
        first = int(np.argmax(dev))  # the first frame of the largest deviation
        rows.append((judged[first], want, dev[first], dev[first] < tol))
    for title, (measured, want, dev, ok) in zip(TITLES, rows):
        lines.append(f"{title},{measured:.4f} W,{want:.4f} W,{dev:.4f} W,{'是' if ok else '否'}")
    print("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv)
