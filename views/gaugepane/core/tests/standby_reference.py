#!/usr/bin/python3
"""The standby-power panel's judging, written apart from the suite: reads the updates of a test (JSON) and
prints both result tables and the violations of the event log, one line each:
  S <row> <column> <text>     a stability-table cell
  P <row> <column> <text>     a power-table cell
  L <text>                    a violation line of the log (without its time stamp)
Input: {"rated_u", "rated_f", "method", "stability_s", "power_s",
        "stability": [{"U", "f", "cf", "thd"}, ...], "power": [{"P", "cf", "lambda", "U", "I", "f", "S",
        "WP", "time"}, ...]}
The stability list holds the updates the panel judged (skipped frames left out), the power list likewise."""
import json
import sys

import numpy as np

NA = "不可用"


def num(v):
    return "%3.7f" % v


def excess(v, lo, hi):
    if v > hi:
        return (v - hi) / (abs(v) if abs(hi) < 1e-6 else abs(hi))
    if v < lo:
        return (lo - v) / (abs(v) if abs(lo) < 1e-6 else abs(lo))
    return 0.0


def fluct(rated, measured):
    if abs(rated) < 1e-6 and abs(measured) < 1e-6:
        return 0.0
    return abs(rated - measured) / abs(rated)


def direct_result(samples):
    # Blocks of 600 s: the first closes with the 601st sample, each later one 600 samples on; the open
    # rest counts as one more block; every block weighs the same.
    p = np.asarray(samples, dtype=float)
    if p.size == 0:
        return 0.0
    bounds = [601]
    while bounds[-1] + 600 <= p.size:
        bounds.append(bounds[-1] + 600)
    blocks = [b for b in np.split(p, [b for b in bounds if b <= p.size]) if b.size]
    return float(np.mean([b.mean() for b in blocks]))


def main():
    d = json.load(open(sys.argv[1], encoding="utf-8"))
    ru, rf, method = d["rated_u"], d["rated_f"], d["method"]
    out, log = [], []
    st = [[name] + [""] * 6 for name in ["电压峰值因数", "电压总谐波畸变率(%)", "有效电压(V)", "频率(Hz)"]]
    pt = [[name] + [""] * 6 for name in ["有效功率(W)", "电压峰值因数", "功率因数", "能量累积(Wh)", "电压有效值(V)",
                                         "供电频率(Hz)", "电流有效值(A)", "视在功率(VA)", "平均功率(W)"]]
    stable = False
    cf_x = 0.0
    for s in d["stability"]:
        uf, ff = fluct(ru, s["U"]), fluct(rf, s["f"])
        cf_x, thd_x = excess(s["cf"], 1.34, 1.49), excess(s["thd"], 0, 2)
        uv = "不稳定" if uf > 0.01 else "稳定"
        fv = "不稳定" if ff > 0.01 else "稳定"
        cv = "超出范围" if cf_x > 1e-6 else "通过"
        tv = "超出范围" if thd_x > 1e-6 else "通过"
        if uv != "稳定":
            log.append("供电电压超过标准的1%%限定%s    [%fV]" % (" " * 15, s["U"]))
        if fv != "稳定":
            log.append("供电频率超过标准的1%%限定%s    [%fHz]" % (" " * 15, s["f"]))
        if cv != "通过":
            log.append("峰值因数超过标准的1.34~1.49限定%s    [%f]" % (" " * 3, s["cf"]))
        if tv != "通过":
            log.append("总谐波畸变率超过标准的0%%-2%%限定    [%f%%]" % s["thd"])
        st[0] = ["电压峰值因数", num(s["cf"]), "1.49", "1.34", "1.34~1.49", num(cf_x * 100), cv]
        st[1] = ["电压总谐波畸变率(%)", num(s["thd"]), "2", "0", "0~2", num(thd_x * 100), tv]
        st[2] = ["有效电压(V)", num(s["U"]), NA, NA, "%d" % ru, num(uf * 100), uv]
        st[3] = ["频率(Hz)", num(s["f"]), NA, NA, "%d" % rf, num(ff * 100), fv]
        stable = uv == "稳定" and fv == "稳定" and cv == "通过" and tv == "通过"

    samples = []
    stable_time = 0.0
    pv, cv = "稳定", "超出范围"
    prev = None
    for k, p in enumerate(d["power"]):
        if k == 0:
            pmin = pmax = p["P"]
            cmin = cmax = p["cf"]
            pf = 0.0
        else:
            pf = 0.0 if abs(prev) < 1e-6 else abs(prev - p["P"]) / abs(prev)
            pv = "不稳定" if pf > 0.05 else "稳定"
            if pv != "稳定":
                log.append("有效功率超过标准的5%%限定%s    [%fW]" % (" " * 15, p["P"]))
            pmin, pmax = min(pmin, p["P"]), max(pmax, p["P"])
            cmin, cmax = min(cmin, p["cf"]), max(cmax, p["cf"])
            cf_x = excess(p["cf"], 1.34, 1.49)
            cv = "超出范围" if cf_x > 1e-6 else "通过"
            if cv != "通过":
                log.append("峰值因数超过标准的1.34~1.49限定%s    [%f]" % (" " * 3, p["cf"]))
        prev = p["P"]
        uf, ff = fluct(ru, p["U"]), fluct(rf, p["f"])
        uv = "不稳定" if uf > 0.01 else "稳定"
        fv = "不稳定" if ff > 0.01 else "稳定"
        if uv != "稳定":
            log.append("供电电压超过标准的1%%限定%s    [%fV]" % (" " * 15, p["U"]))
        if fv != "稳定":
            log.append("供电频率超过标准的1%%限定%s    [%fHz]" % (" " * 15, p["f"]))
        pt[0] = ["有效功率(W)", num(p["P"]), num(pmin), num(pmax), NA, num(pf * 100), pv]
        pt[1] = ["电压峰值因数", num(p["cf"]), num(cmin), num(cmax), "1.34~1.49", num(cf_x * 100), cv]
        pt[2] = ["功率因数", num(p["lambda"]), "", "", NA, "", ""]
        pt[3] = ["能量累积(Wh)", num(p["WP"]) if method == 2 else NA, "", "", NA, "", ""]
        pt[4] = ["电压有效值(V)", num(p["U"]), "", "", "%d" % ru, num(uf * 100), uv]
        pt[5] = ["供电频率(Hz)", num(p["f"]), "", "", "%d" % rf, num(ff * 100), fv]
        pt[6] = ["电流有效值(A)", num(p["I"]), "", "", NA, "", ""]
        pt[7] = ["视在功率(VA)", num(p["S"]), "", "", NA, "", ""]
        samples.append(p["P"])
        if pf < 0.05 and cf_x < 1e-6 and uf <= 0.01 and ff <= 0.01:
            stable_time += 1
        else:
            stable, stable_time = False, 0.0
        if method == 0 and stable_time > 300:
            stable = True

    if d["power"]:
        last = d["power"][-1]
        if method == 2:
            result = 0.0 if last["time"] < 1e-6 else 3600.0 * last["WP"] / last["time"]
        elif method == 0:
            result = direct_result(samples)
        else:
            result = float(np.mean(samples[:600])) if len(samples) <= 600 else float(np.mean(samples[600:1200]))
        shown = last["P"] if method == 0 and stable else result
        pt[8] = ["平均功率(W)", num(shown), "", "", "", "", ""]
    for r, row in enumerate(st):
        for c, text in enumerate(row):
            out.append("S %d %d %s" % (r, c, text))
    for r, row in enumerate(pt):
        for c, text in enumerate(row):
            out.append("P %d %d %s" % (r, c, text))
    out += ["L " + line for line in log]
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
