#!/usr/bin/python3
"""The asymmetry result table worked out apart from the suite, from a simulator scenario.

usage: asymmetry_ref.py SCENARIO [--elements A,B,C] [--frames T0]

S1, S2 and S3 are the apparent powers of elements A, B, C (1-based, default 1,2,3): P / |lambda| of the
scenario's segments. The test takes 300 frames, one a second at scenario times T0, T0 + 1, ... (default 0);
frame n of the test (from 0) is the simulator's block T0 + n, so a segment that starts at "frame": N instead
of "t" covers the frames from block N on.
Prints the table's CSV lines as the suite's export writes them, then "verdict,通过" or "verdict,不通过".
"""
import json
import sys

import numpy as np


def apparent_at(segments, element, times):
    p = np.zeros(len(times))
    lam = np.ones(len(times))
    for seg in sorted(segments, key=lambda s: s.get("t", s.get("frame"))):
        on = times >= seg.get("t", seg.get("frame"))
        if "P" in seg and len(seg["P"]) > element:
            p[on] = seg["P"][element]
        if "lambda" in seg and len(seg["lambda"]) > element:
            lam[on] = seg["lambda"][element]
    return p / np.abs(lam)


def main(argv):
    args = list(argv[1:])
    elements, t0 = [0, 1, 2], 0.0
    if "--elements" in args:
        i = args.index("--elements")
        elements = [int(e) - 1 for e in args[i + 1].split(",")]
        del args[i : i + 2]
    if "--frames" in args:
        i = args.index("--frames")
        t0 = float(args[i + 1])
        del args[i : i + 2]
    scenario = json.load(open(args[0], encoding="utf-8"))
    times = t0 + np.arange(300.0)
    s = np.array([apparent_at(scenario["segments"], e, times) for e in elements])  # 3 x 300

    frame_unbalance = np.max(np.abs(s[[0, 1, 0]] - s[[1, 2, 2]]), axis=0)
    means = s.reshape(3, 5, 60).mean(axis=2)  # 3 x 5
    diffs = np.abs(means[[0, 1, 0]] - means[[1, 2, 2]])  # |S1-S2|, |S2-S3|, |S1-S3| per minute
    unbalance = diffs.max(axis=0)

    cell = lambda v: f"{v:.4f} VA"
    lines = ["," + ",".join(f"第{m}min均值" for m in range(1, 6))]
    for name, row in zip(["S1", "S2", "S3"], means):
        lines.append(name + "," + ",".join(cell(v) for v in row))
    lines.append("统计,,,,,")
    for name, row in zip(["|S1-S2|", "|S2-S3|", "|S1-S3|"], diffs):
        lines.append(name + "," + ",".join(cell(v) for v in row))
    lines.append("不平衡度," + ",".join(cell(v) for v in unbalance))
    lines.append("最大不平衡度 = ," + cell(unbalance.max()) + ",,,,")
    lines.append("300s最大不平衡度 = ," + cell(frame_unbalance.max()) + ",,,,")
    lines.append("verdict," + ("不通过" if frame_unbalance.max() > 4600 else "通过"))
    print("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv)
