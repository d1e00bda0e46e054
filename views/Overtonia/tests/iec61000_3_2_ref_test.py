#!/usr/bin/python3
"""iec61000_3_2_ref.py on test files written here byte by byte, against verdicts worked by hand from the
standard's tables."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

REF = os.path.join(os.path.dirname(os.path.abspath(__file__)), "iec61000_3_2_ref.py")
ORDERS = 41


def test_file(path, klass, frames, duration_ms, voltage=230.0, p=1000.0, s=1100.0, pohc=0.0, units=(0,)):
    """frames: a list of {order: amperes} per frame (the fundamental at order 1)."""
    n = len(units)
    header = bytearray(3176)
    struct.pack_into("<5H", header, 0, 0x4948, 7, ORDERS, ORDERS, ORDERS)
    struct.pack_into("<2I", header, 16, len(frames), 3176)
    for u in units:
        struct.pack_into("<i", header, 76 + 4 * u, 1)
        struct.pack_into("<i", header, 2568 + 40 + 4 * u, 1)
    struct.pack_into("<ii", header, 2568 + 532, klass, 0)
    struct.pack_into("<i", header, 2568 + 596, duration_ms)
    body = bytearray()
    for currents in frames:
        frame = bytearray(n * (200 + 32 * 3 * ORDERS))
        second = n * (8 + 32 * ORDERS)
        power = 2 * second
        summary = power + n * (8 + 32 * ORDERS)
        for k in range(n):
            for m in range(ORDERS):
                struct.pack_into("<dd", frame, 8 * n + 32 * (k * ORDERS + m), voltage if m == 1 else 0.0,
                                 currents.get(m, 0.0))
            struct.pack_into("<ddd", frame, power + 8 * n + 32 * (k * ORDERS + 1), p, 400.0, s)
            struct.pack_into("<d", frame, summary + 112 * k + 8 * 8, pohc)
        body += frame
    with open(path, "wb") as f:
        f.write(header + body)


def judged(path):
    out = subprocess.run(["/usr/bin/python3", REF, path, "--verdict"], capture_output=True, text=True, check=True)
    rows = {}
    verdict = None
    for line in out.stdout.splitlines():
        cells = line.strip().split("\t")
        if cells[0].isdigit():
            rows[int(cells[0])] = cells
        elif line.startswith("verdict test "):
            verdict = line.split()[-1]
    return rows, verdict


class Reference(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "t.ihd_3_2")

    def tearDown(self):
        self.dir.cleanup()

    def test_class_a_orders_time_rule_and_pohc(self):
        frames = []
        for f in range(100):
            frames.append({
                1: 5.0,
                2: 0.02,  # below 0.6 % of 5 A: not judged
                3: 2.0,  # under 2.30
                5: 1.2,  # average above 1.14
                7: 0.004,  # below 5 mA
                11: 0.6 if f < 5 else 0.2,  # above 1.5 x 0.33 in 5 % of the time, average 0.22 <= 0.9 x 0.33
                13: 0.4 if f < 15 else 0.1,  # 15 % of the time above 1.5 x 0.21: too long
                23: 0.12,  # above 2.25 / 23 = 0.0978 on average, POHC within its limit
            })
        test_file(self.path, 0, frames, 25000, pohc=0.1)
        rows, verdict = judged(self.path)
        self.assertEqual(len(rows), 39)
        self.assertEqual(rows[2][8], "不可用")
        self.assertEqual(rows[3][1:9], ["2.30000000", "3.45000000", "2.00000000", "是", "是", "2.00000000", "是", "成功"])
        self.assertEqual(rows[5][3:9], ["1.20000000", "否", "是", "1.20000000", "是", "失败"])
        self.assertEqual(rows[7][8], "不可用")
        self.assertEqual(rows[8][1], "0.23000000", "1.84 / 8")
        self.assertEqual(rows[11][3], "0.22000000")
        self.assertEqual(rows[11][8], "成功")
        self.assertEqual(rows[13][3], "0.14500000")
        self.assertEqual(rows[13][8], "失败")
        self.assertEqual(rows[23][1], "0.09782609")
        self.assertEqual(rows[23][4], "否")
        self.assertEqual(rows[23][8], "成功")
        self.assertEqual(rows[40][1], "0.04600000", "1.84 / 40")
        self.assertEqual(verdict, "失败")

    def test_pohc_above_its_limit_fails_an_order_above_20(self):
        # POHC limit of class A: sqrt(sum over odd 21..39 of (2.25 / n)^2) = 0.2513.
        test_file(self.path, 0, [{1: 5.0, 23: 0.12}] * 10, 2500, pohc=0.3)
        rows, verdict = judged(self.path)
        self.assertEqual(rows[23][8], "失败")
        self.assertEqual(verdict, "失败")
        test_file(self.path, 0, [{1: 5.0, 23: 0.12}] * 10, 2500, pohc=0.25)
        self.assertEqual(judged(self.path)[0][23][8], "成功")

    def test_class_b_c_and_d_limits(self):
        test_file(self.path, 1, [{1: 5.0, 5: 1.2}] * 4, 1000)
        rows, verdict = judged(self.path)
        self.assertEqual(rows[5][1:3], ["1.71000000", "2.56500000"], "1.5 x 1.14")
        self.assertEqual(rows[5][8], "成功")
        self.assertEqual(verdict, "成功")
        # Class C above 25 W: per cent of the 5 A fundamental, order 3 times the power factor 1000 / 1100.
        test_file(self.path, 2, [{1: 5.0, 3: 1.0, 5: 0.6}] * 4, 1000)
        rows, verdict = judged(self.path)
        self.assertEqual(rows[2][1], "0.10000000")
        self.assertEqual(rows[3][1], "1.36363636")
        self.assertEqual(rows[4][1], "------")
        self.assertEqual(rows[4][8], "------")
        self.assertEqual(rows[5][1], "0.50000000")
        self.assertEqual(rows[5][8], "失败")
        self.assertEqual(rows[39][1], "0.15000000", "3 % from order 11 up")
        # Class D at 500 W: the lesser of class A's and the per-watt limit.
        test_file(self.path, 3, [{1: 3.0, 3: 1.0}] * 4, 1000, p=500.0, s=550.0)
        rows, verdict = judged(self.path)
        self.assertEqual(rows[3][1], "1.70000000", "3.4 mA/W x 500 W under 2.30 A")
        self.assertEqual(rows[17][1], "0.11323529", "3.85 / 17 x 0.5 under 2.25 / 17")
        self.assertEqual(rows[2][1], "------")
        self.assertEqual(verdict, "成功")

    def test_currents_exactly_at_their_limits_pass(self):
        # 80 frames of 1.14 A at order 5 sum to a double a hair above 80 x 1.14: the limit is met, not
        # exceeded. Class D at 300 W: order 13's limit is 3.85 / 13 x 0.3 = 0.0888462 A, above 0.08882 A
        # (the rounded 0.296 mA/W gave 0.0888 A).
        for klass, p, order, amperes in ((0, 1000.0, 5, 1.14), (3, 300.0, 13, 0.08882)):
            test_file(self.path, klass, [{1: 5.0, order: amperes}] * 80, 20000, p=p, s=p)
            rows, verdict = judged(self.path)
            self.assertEqual(rows[order][4:6], ["是", "是"], (klass, order))
            self.assertEqual(rows[order][8], "成功", (klass, order))
            self.assertEqual(verdict, "成功", (klass, order))
        self.assertEqual(rows[13][1], "0.08884615")

    def test_test_conditions_fail_the_unit(self):
        # 225 V is beyond 2 % below 230 V; every order passes.
        test_file(self.path, 0, [{1: 5.0, 3: 1.0}] * 4, 1000, voltage=225.0)
        rows, verdict = judged(self.path)
        self.assertEqual(rows[3][8], "成功")
        self.assertEqual(verdict, "失败")

    def test_damaged_files_are_refused(self):
        test_file(self.path, 0, [{1: 5.0}], 250)
        with open(self.path, "rb") as f:
            data = bytearray(f.read())
        for damage in (lambda b: struct.pack_into("<H", b, 0, 0x1234), lambda b: struct.pack_into("<H", b, 2, 9),
                       lambda b: b.__delitem__(slice(3000, None))):
            broken = bytearray(data)
            damage(broken)
            with open(self.path, "wb") as f:
                f.write(broken)
            run = subprocess.run(["/usr/bin/python3", REF, self.path], capture_output=True, text=True)
            self.assertEqual(run.returncode, 2)


if __name__ == "__main__":
    unittest.main()
