#!/usr/bin/python3
"""Judges a harmonic test file (.ihd_3_2) on its own, apart from the C++ code: the limits of classes A to D
are typed in here from IEC 61000-3-2's tables, and the frames are evaluated as the test view does (orders
2 to 40 against limit 1 and limit 2, the class A time rule above 1.5 times limit 1, the POHC exception of
the odd orders above 20). It prints the limit table as LiveViewDemo's --dump prints the view's table:

    dump 6012
    谐波次数<TAB>限值1<TAB>...<TAB>通过/失败
    单元1<TAB>...                         (a parent row per enabled unit)
      2<TAB>1.08000000<TAB>...            (orders 2 to 40)
    dump end

Usage: iec61000_3_2_ref.py FILE.ihd_3_2 [--name NAME] [--verdict]
  --name NAME   the table's name in the first line (default 6012)
  --verdict     also print "verdict <unit> 成功|失败" for each enabled unit, and "verdict test ..." (失败
                when any unit failed)
Exit code 0; 2 when the file is not a test file.
"""

import argparse
import math
from fractions import Fraction as F
import struct
import sys

import numpy as np

HEADER = 3176
SETTINGS = 2568
ORDERS = range(2, 41)

# The limits are exact rationals from the tables' decimals, and every value is compared with them exactly
# (the measured doubles as the rationals they are, averages as exact sums over the frame count): a value
# equal to its limit is within it, as the standard has it, whatever a double's rounding would say.
# ---- IEC 61000-3-2, table 1 (class A): maximum permissible harmonic current, amperes.
CLASS_A_ODD = {3: F("2.30"), 5: F("1.14"), 7: F("0.77"), 9: F("0.40"), 11: F("0.33"), 13: F("0.21")}
CLASS_A_EVEN = {2: F("1.08"), 4: F("0.43"), 6: F("0.30")}  # 8 <= n <= 40: 0.23 x 8 / n
# 15 <= n <= 39 (odd): 0.15 x 15 / n.
# Table 2 (class C, active input power above 25 W): per cent of the fundamental current; order 3 is 30 x the
# circuit power factor; 11 <= n <= 39 (odd): 3.
CLASS_C_PERCENT = {2: F(2), 3: F(30), 5: F(10), 7: F(7), 9: F(5)}
# Table 3 (class D): milliamperes per watt; 13 <= n <= 39 (odd): 3.85 / n. The maximum permissible
# current in amperes of its second column is class A's.
CLASS_D_MA_PER_W = {3: F("3.4"), 5: F("1.9"), 7: F("1.0"), 9: F("0.5"), 11: F("0.35")}


def class_a(n):
    if n % 2 == 0:
        return CLASS_A_EVEN[n] if n < 8 else F("0.23") * 8 / n
    if n < 3:
        return None
    return CLASS_A_ODD[n] if n < 15 else F("0.15") * 15 / n


def class_d_per_watt(n):
    if n % 2 == 0 or n < 3:
        return None
    return CLASS_D_MA_PER_W[n] if n < 13 else F("3.85") / n


def pohc_limit_from_table(numerator_a):
    """sqrt of the sum over the odd orders 21 to 39 of (limit n)^2, for limits numerator / n."""
    return math.sqrt(sum((numerator_a / n) ** 2 for n in range(21, 40, 2)))


class Unit:
    """One enabled unit's frames: currents by order, fundamental voltage and powers, summary."""

    def __init__(self, current, voltage, power, summary):
        self.current = current  # frames x orders
        self.voltage = voltage  # frames
        self.power = power  # frames x 3: P, Q, S of the fundamental
        self.summary = summary  # frames x 14


def read(path):
    data = open(path, "rb").read()
    if len(data) < HEADER:
        raise ValueError("shorter than the header")
    magic, units, a, second, b = struct.unpack_from("<5H", data, 0)
    frames, header_size = struct.unpack_from("<2I", data, 16)
    if magic != 0x4948 or header_size != HEADER or units > 7 or a < 41 or b < 41:
        raise ValueError("not a harmonic test file")
    flags = struct.unpack_from("<7i", data, 76)
    settings = data[SETTINGS:SETTINGS + 608]
    enabled = [i for i in range(units) if flags[i] == 1]
    n = len(enabled)
    size = n * (200 + 32 * (2 * a + b))
    frames = min(frames, (len(data) - HEADER) // size) if size else 0
    body = np.frombuffer(data, dtype=np.uint8, count=frames * size, offset=HEADER).reshape(frames, size)
    second_at = n * (8 + 32 * a)
    power_at = 2 * second_at
    summary_at = power_at + n * (8 + 32 * b)

    def doubles(start, count):
        return body[:, start:start + 8 * count].copy().view("<f8").reshape(frames, count)

    result = []
    for k in range(n):
        harm = doubles(8 * n + 32 * k * a, 4 * a).reshape(frames, a, 4)
        pwr = doubles(power_at + 8 * n + 32 * k * b, 4 * b).reshape(frames, b, 4)
        result.append(Unit(harm[:, :, 1], harm[:, 1, 0], pwr[:, 1, :3], doubles(summary_at + 112 * k, 14)))
    return {
        "settings": settings,
        "enabled": enabled,
        "cls": struct.unpack_from("<i", settings, 532)[0],
        "power_range": struct.unpack_from("<i", settings, 540)[0],
        "duration": struct.unpack_from("<i", settings, 596)[0],
        "units": result,
        "frames": frames,
    }


class Judge:
    """The evaluation of one unit."""

    def __init__(self, unit, cls, power_range, duration):
        self.cls, self.power_range, self.duration = cls, power_range, duration
        c = unit.current
        self.frames = c.shape[0]
        self.max = [F(float(x)) for x in c.max(axis=0)]
        self.avg = [sum((F(float(x)) for x in c[:, k]), F(0)) / self.frames for k in range(c.shape[1])]
        p, s = np.abs(unit.power[:, 0]), np.abs(unit.power[:, 2])
        self.power = F(float(p.max()))
        with np.errstate(divide="ignore", invalid="ignore"):
            ratio = np.where(s != 0, p / s, 0.0)
        self.pf = F(max(0.0, float(ratio.max())))
        self.pohc = float(unit.summary[:, 8].max())
        self.i1 = self.max[1]
        # Class A: frames in which an order exceeded 1.5 times its limit.
        self.over = {}
        if cls == 0:
            for n in ORDERS:
                bound = F(3, 2) * class_a(n)
                self.over[n] = sum(1 for x in c[:, n] if F(float(x)) > bound)
        self.status = {n: self.judge(n) for n in ORDERS}

    def limit(self, n):
        """Limit 1 of order n, or None where the class sets none."""
        if self.cls == 0:
            return class_a(n)
        if self.cls == 1:
            return F(3, 2) * class_a(n)
        if self.cls == 2:
            if self.power_range == 0:
                if n != 2 and n % 2 == 0:
                    return None
                percent = CLASS_C_PERCENT.get(n, F(3))
                if n == 3:
                    return percent / 100 * self.pf * self.i1
                return percent / 100 * self.i1
            if self.power_range == 1:
                k = class_d_per_watt(n)
                return None if k is None else k * self.power / 1000
            return None
        if self.cls == 3:
            k = class_d_per_watt(n)
            return None if k is None else min(class_a(n), k * self.power / 1000)
        return None

    def pohc_limit(self):
        if self.cls == 0:
            return pohc_limit_from_table(0.15 * 15)
        if self.cls == 1:
            return pohc_limit_from_table(1.5 * 0.15 * 15)
        if self.cls == 2:
            return float(self.i1) * math.sqrt(10 * 3 ** 2) / 100
        return pohc_limit_from_table(3.85) * float(self.power) / 1000

    def judge(self, n):
        """0 pass, 1 fail, 2 too small to judge, -1 no limit. A step that fails marks the unit failed."""
        L = self.limit(n)
        if L is None:
            return -1
        M, A = self.max[n], self.avg[n]
        if M < 0.006 * self.i1 or M < 0.005:
            return 2
        pohc_ok = n > 20 and n % 2 == 1 and self.pohc_limit() >= self.pohc and A <= F(3, 2) * L
        status = 0
        if self.cls != 0:
            if M > F(3, 2) * L:
                status = 1
                self.failed = True
            if pohc_ok:
                status = 0
            elif A > L:
                status = 1
                self.failed = True
            return status
        if M > 2 * L:
            status = 1
            self.failed = True
        if self.over[n] == 0:
            if pohc_ok:
                status = 0
            elif A > L:
                status = 1
                self.failed = True
        else:
            if A > F(9, 10) * L:
                status = 1
                self.failed = True
            else:
                t = self.duration * self.over[n] / self.frames
                if t >= 0.1 * self.duration or t >= 600000:
                    status = 1
                    self.failed = True
                else:
                    status = 0
        return status

    failed = False

    def check_conditions(self, settings, unit, voltage_max):
        """The test conditions of the unit-th enabled unit (unit number given): voltage within 2 % of the
        rated 230 V (400 V for three-phase wiring), power, fundamental current and power factor within
        10 % of the set values when the settings give them."""
        wiring, = struct.unpack_from("<i", settings, 32)
        rated_u = 400.0 if wiring != 0 else 230.0
        if voltage_max > 1.02 * rated_u or voltage_max < 0.98 * rated_u:
            self.failed = True
        use_rated, rated_p = struct.unpack_from("<if", settings, 584)
        if use_rated != 0 and not 0.9 * rated_p <= self.power <= 1.1 * rated_p:
            self.failed = True
        use_set, = struct.unpack_from("<i", settings, 548)
        if use_set != 0:
            set_i, = struct.unpack_from("<f", settings, 552 + 4 * unit)
            set_pf, = struct.unpack_from("<f", settings, 580)
            if not 0.9 * set_i <= self.i1 <= 1.1 * set_i:
                self.failed = True
            if not 0.9 * set_pf <= self.pf <= 1.1 * set_pf:
                self.failed = True


def number(v):
    return "------" if math.isnan(v) else "%.8f" % v


def below(value, bound, has):
    if not has:
        return "------"
    return "是" if value <= bound else "否"


STATUS = {0: "成功", 1: "失败", 2: "不可用", -1: "------"}
COLUMNS = ["谐波次数", "限值1", "限值2", "读数平均值", "<限值1", "<限值2", "读数最大值", "<限值2", "通过/失败"]


def table(test, name):
    lines = ["dump " + name, "\t".join(COLUMNS)]
    judges = []
    for unit_number, unit in zip(test["enabled"], test["units"]):
        j = Judge(unit, test["cls"], test["power_range"], test["duration"])
        j.check_conditions(test["settings"], unit_number, unit.voltage.max())
        judges.append((unit_number, j))
        lines.append("\t".join(["单元%d" % (unit_number + 1)] + [""] * 8))
        for n in ORDERS:
            L = j.limit(n)
            has = L is not None
            L = L if has else -1.0
            L2 = F(3, 2) * L if has else -1.0
            cells = ["%d" % n, number(L) if has else "------", number(L2) if has else "------",
                     number(j.avg[n]), below(j.avg[n], L, has), below(j.avg[n], L2, has), number(j.max[n]),
                     below(j.max[n], L2, has), STATUS[j.status[n]]]
            lines.append("  " + "\t".join(cells))
    lines.append("dump end")
    return lines, judges


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--name", default="6012")
    parser.add_argument("--verdict", action="store_true")
    args = parser.parse_args()
    try:
        test = read(args.file)
    except (OSError, ValueError) as e:
        print("iec61000_3_2_ref: %s: %s" % (args.file, e), file=sys.stderr)
        return 2
    if test["frames"] == 0:
        print("iec61000_3_2_ref: %s: no frames" % args.file, file=sys.stderr)
        return 2
    lines, judges = table(test, args.name)
    print("\n".join(lines))
    if args.verdict:
        for unit_number, j in judges:
            print("verdict %d %s" % (unit_number + 1, "失败" if j.failed else "成功"))
        print("verdict test %s" % ("失败" if any(j.failed for _, j in judges) else "成功"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
