#!/usr/bin/python3
"""Judges an IEC 61000-3-12 test file (.ihd_3_12) on its own, apart from the C++ code: it reads the header
and the frames byte by byte, takes per unit the maxima and averages of In/I1, THD and PWHD, chooses the
limit table, the Rsce for the limits (clamped to 33..350 for the lines), the limit lines and every check,
and prints the results table as the view's --dump prints it:

    dump NAME
    谐波次数<TAB>短路比平均值<TAB>...<TAB>分析结果
    单元1<TAB>...<TAB>                   (a group row per recorded unit, its other cells empty)
      2<TAB>------<TAB>...               (orders 2 to 13, THD, PWHD)
    dump end

Usage:
  iec61000_3_12_ref.py FILE.ihd_3_12 [--name NAME] [--verdict]
      --verdict  also "verdict <unit> 成功|失败 <message keys>" per unit and "verdict test 成功|失败"
  iec61000_3_12_ref.py --lines        the limit lines: "table index rsce limit" at Rsce 33, 120 and 350
  iec61000_3_12_ref.py --select AUTO MANUAL BALANCED HYBRID PART C1 C2 C3 I3
                                      the limit table the settings call for
  iec61000_3_12_ref.py --compare FILE FILE ...
                                      the comparison of the files' first recorded units: per order 1 to 40
                                      "<order><TAB><mean %f><TAB><max deviation %.2f %><TAB><min ...>" of
                                      the average currents ("------" at a mean of 0)
Exit code 0; 2 when the file is not a test file.
"""

import argparse
import math
from fractions import Fraction as F
import struct
import sys

import numpy as np

HEADER = 3000
SETTINGS = 2400
ORDERS = 41
THD, PWHD = 14, 15

# The limit lines in % of the fundamental, limit = a x Rsce + b: table 0 equipment other than balanced
# three-phase, 1 balanced three-phase, 2 balanced three-phase under specified conditions. Table 2's order 7
# is 0.2 x Rsce (it then meets the standard's 7.2 % / 25 % at Rsce 33 / 120 as the other lines do theirs).
LINES = {
    0: {3: (0.06, 20.0), 5: (0.04, 10.0), 7: (0.025, 6.5), 9: (0.025, 3.0), 11: (0.02, 2.5), 13: (0.02, 1.4),
        THD: (0.075, 21.0), PWHD: (0.075, 21.0)},
    1: {5: (0.09, 8.0), 7: (0.06, 5.0), 11: (0.04, 2.0), 13: (0.025, 1.2), THD: (0.11, 9.0),
        PWHD: (0.075, 20.0)},
    2: {5: (0.33, 0.0), 7: (0.2, 0.0), 11: (0.14, -1.5), 13: (0.1, -1.0), THD: (0.4, 0.0),
        PWHD: (0.27, 13.0)},
}
ODD = {0: [3, 5, 7, 9, 11, 13], 1: [5, 7, 11, 13], 2: [5, 7, 11, 13]}
MESSAGES = {0: "谐波电流超出限值2", 1: "谐波电流平均值超出限值1", 2: "输出电压超出额定电压±2%",
            3: "参考基波电流超出指定±10%"}
CAPTIONS = ["谐波次数", "短路比平均值", "短路比最大值", "短路比限值(最小)", "限值1[%]", "限值2[%]",
            "In/I1平均值[%]", "<限值1", "In/I1最大值[%]", "<限值2", "分析结果"]


def line(table, index):
    return LINES.get(table, {}).get(index)


def limit_at(table, index, rsce):
    l = line(table, index)
    return -1.0 if l is None else l[0] * rsce + l[1]


def rsce_for(table, index, value):
    l = line(table, index)
    return -1.0 if l is None else (value - l[1]) / l[0]


def select_table(auto, manual, balanced, hybrid, part, conditions, i3):
    if auto == 0:
        return manual
    if auto != 1:
        return -1
    specified = any(c == 1 for c in conditions)
    if balanced == 1:
        return 2 if specified else 1
    if hybrid == 1:
        if i3 < 5:
            return 2 if specified else 1
        return -1 if part == 1 else 0
    return 0


def exact_line(table, index):
    """The line's coefficients as the exact decimals the tables give."""
    l = line(table, index)
    return None if l is None else (F(repr(l[0])), F(repr(l[1])))


def clamp(r):
    return min(max(r, 33.0), 350.0)


def num(v):
    return "------" if math.isnan(v) else "%.4f" % v


def need(v):
    # The lines begin at Rsce 33: a quantity that needs less (a value under the line's value at Rsce 0
    # needs less than nothing) is within its line at the smallest Rsce, and reads so.
    return "------" if math.isnan(v) else ("≤33.00" if v < 33 else "%.4f" % v)


class Unit:
    """One unit's frames as arrays: harmonic (frames x 41 x 4), power (frames x 41 x 4), summary (x 14)."""

    def __init__(self, harmonic, power, summary, settings):
        self.settings = settings
        n = harmonic.shape[0]
        i_rms, ratio = harmonic[:, :, 1], harmonic[:, :, 3]
        # Maxima from 0, replaced by strictly greater values (a NaN never replaces); sums frame by frame.
        def running_max(column):
            m = 0.0
            for v in column:
                if v > m:
                    m = v
            return m

        def running_sum(column):
            s = 0.0
            for v in column:
                s += v
            return s

        self.max_i = [running_max(i_rms[:, k]) for k in range(ORDERS)]
        self.max_r = [running_max(ratio[:, k]) for k in range(ORDERS)]
        self.avg_i = [running_sum(i_rms[:, k]) / n for k in range(ORDERS)]
        self.avg_r = [running_sum(ratio[:, k]) / n for k in range(ORDERS)]
        self.max_u1 = running_max(harmonic[:, 1, 0])
        self.max_sum = [running_max(summary[:, k]) for k in range(9)]
        self.avg_thd = running_sum(summary[:, 5]) / n
        self.avg_pwhd = running_sum(summary[:, 6]) / n
        s = settings
        self.table = select_table(s["auto"], s["table"], s["balanced"], s["hybrid"], s["part"],
                                  s["conditions"], self.max_r[3])
        t = self.table
        max_thd, max_pwhd = self.max_sum[5], self.max_sum[6]
        if t in LINES:
            # Every candidate by the Rsce its own line needs; the largest need sets the limits.
            needs = [rsce_for(t, k, self.avg_r[k]) for k in ODD[t]]
            needs += [rsce_for(t, THD, max_thd), rsce_for(t, PWHD, max_pwhd)]
            self.rsce = max(needs)
        else:
            self.rsce = -1.0
        self.rsce_max = {k: rsce_for(t, k, self.max_r[k]) for k in range(3, 14, 2)}
        self.rsce_avg = {k: rsce_for(t, k, self.avg_r[k]) for k in range(3, 14, 2)}
        self.rsce_max[THD] = rsce_for(t, THD, max_thd)
        self.rsce_avg[THD] = rsce_for(t, THD, self.avg_thd)
        self.rsce_max[PWHD] = rsce_for(t, PWHD, max_pwhd)
        self.rsce_avg[PWHD] = rsce_for(t, PWHD, self.avg_pwhd)
        # The checks in exact arithmetic: the measured doubles as the rationals they are, averages as exact
        # sums over the frame count, the lines' exact decimals. A quantity at its own limit is within it.
        def exact_sum(column):
            return sum((F(float(v)) for v in column), F(0))

        self.exact_max = {k: F(float(self.max_r[k])) for k in range(2, 14)}
        self.exact_avg = {k: exact_sum(ratio[:, k]) / n for k in range(2, 14)}
        self.exact_max[THD], self.exact_max[PWHD] = F(float(max_thd)), F(float(max_pwhd))
        self.exact_avg[THD] = exact_sum(summary[:, 5]) / n
        self.exact_avg[PWHD] = exact_sum(summary[:, 6]) / n
        self.exact_rsce = None
        if t in LINES:
            chosen = [(k, self.exact_avg[k]) for k in ODD[t]] + [(THD, self.exact_max[THD]),
                                                                 (PWHD, self.exact_max[PWHD])]
            self.exact_rsce = max((v - exact_line(t, k)[1]) / exact_line(t, k)[0] for k, v in chosen)
        self.messages = set()
        for k in range(1, ORDERS):
            if self.check(k, False, True) == 0:
                self.messages.add(1)
            if self.check(k, True, True) == 0:
                self.messages.add(0)
        ur = s["rated_voltage"]
        if self.max_u1 < 0.98 * ur or self.max_u1 > 1.02 * ur:
            self.messages.add(2)
        if s["reference_source"] == 1:
            iref = s["set_reference"]
            if self.max_i[1] < 0.9 * iref or self.max_i[1] > 1.1 * iref:
                self.messages.add(3)

    def limit(self, k):
        if k < 1 or k > 15:
            return -1.0
        if k % 2 == 0 and k != THD:
            return 16.0 / k
        return limit_at(self.table, k, clamp(self.rsce))

    def value(self, k, maximum):
        if 2 <= k <= 13:
            return self.max_r[k] if maximum else self.avg_r[k]
        if k == THD:
            return self.max_sum[5] if maximum else self.avg_thd
        if k == PWHD:
            return self.max_sum[6] if maximum else self.avg_pwhd
        return -1.0

    def exact_limit(self, k):
        if k % 2 == 0 and k != THD:
            return F(16, k)
        l = exact_line(self.table, k)
        r = min(max(self.exact_rsce, F(33)), F(350))
        return l[0] * r + l[1]

    def check(self, k, maximum, assess):
        lim = self.limit(k)
        if lim == -1:
            return -1
        v = self.value(k, maximum)
        if assess and v < 1:
            return 2
        exact = (self.exact_max if maximum else self.exact_avg)[k]
        bound = self.exact_limit(k) * (F(3, 2) if maximum else 1)
        return 1 if exact <= bound else 0

    def rows(self):
        out = []
        for k in range(2, 16):
            has = k in self.rsce_max
            cells = ["THD" if k == THD else "PWHD" if k == PWHD else str(k)]
            ra = self.rsce_avg.get(k, -1.0)
            rm = self.rsce_max.get(k, -1.0)
            cells.append(need(ra) if has and ra != -1 else "------")
            cells.append(need(rm) if has and rm != -1 else "------")
            cells.append(num(clamp(self.rsce)) if cells[2] != "------" else "------")
            lim = self.limit(k)
            cells.append("------" if lim == -1 else num(lim))
            cells.append("------" if lim == -1 else num(1.5 * lim))
            word = {1: "是", 0: "否", -1: "------"}
            cells.append(num(self.value(k, False)))
            cells.append(word[self.check(k, False, False)])
            cells.append(num(self.value(k, True)))
            cells.append(word[self.check(k, True, False)])
            a, m = self.check(k, False, True), self.check(k, True, True)
            if a == -1 or m == -1:
                cells.append("------")
            elif m == 2:
                cells.append("不可用")
            elif a == 1 and m == 1:
                cells.append("是")
            else:
                cells.append("否")
            out.append(cells)
        return out


def read(path):
    data = open(path, "rb").read()
    if len(data) < HEADER:
        return None
    magic, slots, a, _b2, b = struct.unpack_from("<HHHHH", data, 0)
    frames, size = struct.unpack_from("<II", data, 16)
    if magic != 0x4948 or size != HEADER or slots > 7 or a < ORDERS or b < ORDERS:
        return None
    flags = struct.unpack_from("<7i", data, 72)[:slots]
    units = [i + 1 for i, f in enumerate(flags) if f == 1]
    st = data[SETTINGS:SETTINGS + 600]
    settings = {
        "rated_voltage": struct.unpack_from("<i", st, 532)[0],
        "reference_source": struct.unpack_from("<i", st, 544)[0],
        "set_reference": struct.unpack_from("<f", st, 548)[0],
        "auto": struct.unpack_from("<i", st, 552)[0],
        "table": struct.unpack_from("<i", st, 556)[0],
        "balanced": struct.unpack_from("<i", st, 560)[0],
        "hybrid": struct.unpack_from("<i", st, 564)[0],
        "part": struct.unpack_from("<i", st, 568)[0],
        "conditions": struct.unpack_from("<3i", st, 572),
    }
    p = len(units)
    frame_size = p * ((2 * a + b) * 32 + 200)
    if p == 0:
        return units, settings, []
    held = min(frames, (len(data) - HEADER) // frame_size)
    # Sections of a frame: block 1 tables p x 8 and entries p x a x 32, block 2 the same, block 3 p x 8 and
    # p x b x 32, summaries p x 112, extras p x 64.
    b1 = p * 8
    b3 = 2 * (p * 8 + p * a * 32) + p * 8
    summ = 2 * (p * 8 + p * a * 32) + p * 8 + p * b * 32
    out = []
    for k in range(p):
        harmonic = np.empty((held, ORDERS, 4))
        power = np.empty((held, ORDERS, 4))
        summary = np.empty((held, 14))
        for f in range(held):
            base = HEADER + f * frame_size
            harmonic[f] = np.frombuffer(data, "<f8", ORDERS * 4, base + b1 + k * a * 32).reshape(ORDERS, 4)
            power[f] = np.frombuffer(data, "<f8", ORDERS * 4, base + b3 + k * b * 32).reshape(ORDERS, 4)
            summary[f] = np.frombuffer(data, "<f8", 14, base + summ + k * 112)
        out.append((harmonic, power, summary))
    return units, settings, out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("file", nargs="?")
    ap.add_argument("--name", default="6012")
    ap.add_argument("--verdict", action="store_true")
    ap.add_argument("--lines", action="store_true")
    ap.add_argument("--select", nargs=9, type=float)
    ap.add_argument("--compare", nargs="+")
    args = ap.parse_args()
    if args.compare:
        averages = []
        for path in args.compare:
            got = read(path)
            if got is None or not got[2]:
                print("not a test file: " + path, file=sys.stderr)
                return 2
            h = got[2][0][0]
            averages.append([sum(h[:, k, 1]) / h.shape[0] for k in range(ORDERS)])
        for k in range(1, ORDERS):
            values = [a[k] for a in averages]
            mean = sum(values) / len(values)
            if mean == 0:
                print("%d\t%f\t------\t------" % (k, mean))
            else:
                print("%d\t%f\t%.2f %%\t%.2f %%" % (k, mean, (max(values) - mean) / mean * 100,
                                                   (min(values) - mean) / mean * 100))
        return 0
    if args.lines:
        for t in (0, 1, 2, 3, -1):
            for k in range(1, 17):
                for r in (33.0, 120.0, 350.0):
                    print("%d %d %g %.6f" % (t, k, r, limit_at(t, k, r)))
        return 0
    if args.select:
        v = args.select
        print(select_table(int(v[0]), int(v[1]), int(v[2]), int(v[3]), int(v[4]),
                           [int(v[5]), int(v[6]), int(v[7])], v[8]))
        return 0
    got = read(args.file)
    if got is None:
        print("not a test file", file=sys.stderr)
        return 2
    units, settings, data = got
    print("dump " + args.name)
    print("\t".join(CAPTIONS))
    judged = []
    if data and data[0][0].shape[0] > 0:
        for number, (h, pw, s) in zip(units, data):
            u = Unit(h, pw, s, dict(settings))
            judged.append((number, u))
            print("单元%d" % number + "\t" * 10)
            for row in u.rows():
                print("  " + "\t".join(row))
    print("dump end")
    if args.verdict:
        for number, u in judged:
            print("verdict %d %s %s" % (number, "失败" if u.messages else "成功",
                                        ",".join(str(m) for m in sorted(u.messages))))
        print("verdict test %s" % ("失败" if any(u.messages for _, u in judged) else "成功"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
