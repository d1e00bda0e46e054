#!/usr/bin/python3
"""The simulated QW760's IEC harmonic section, read byte by byte here apart from the suite's decoders and
the simulator's own tables, against values worked by hand from a scenario: the segments at their times on
the update clock, :SIMulator:HARMonic:CURRent and :SIMulator:HARMonic:BURSt.

Usage: iec_scenario_test.py <path of qwsim>
"""

import json
import math
import os
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

QWSIM = None

# The head of the extended block and the IEC section's five slots.
HEAD = 472
HRM, INTER, PWR, STATE, INTER_STATE = 448, 452, 456, 460, 464

# Element 1 (index 0): 230 V, 1000 W at a power factor of 0.8, lagging: the fundamental is
# 1000 / (230 x 0.8) = 5.434782608695652 A, S1 = 230 x 5.4347826 = 1250 VA, Q1 = sqrt(1250^2 - 1000^2) = 750.
# Element 2: 220 V, -440 W at 0.5 leading: 4 A, S1 = 880 VA, P1 = -440, Q1 = -sqrt(880^2 - 440^2) = -762.1.
# At t = 1 s element 1 draws 0.5 A more at order 21 and element 2 draws 100 W at 1.0 (0.4545 A).
SCENARIO = {
    "segments": [
        {"t": 0, "U": [230, 220], "P": [1000, -440], "lambda": [0.8, -0.5], "harm": {"3": [2.0, 0.1], "5": [1.0]}},
        {"t": 1.0, "P": [1000, 100], "lambda": [0.8, 1.0], "harm": {"21": [0.5, 0]}},
    ]
}


def decode_hex_block(text):
    digits = int(text[0])
    length = int(text[1:1 + digits])
    body = text[1 + digits:]
    assert len(body) == length, "hex block length"
    return bytes.fromhex(body)


class Link:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=20)
        self.buffer = b""

    def command(self, text):
        self.sock.sendall((text + ";").encode())

    def query(self, text):
        self.command(text)
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise RuntimeError("link closed")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode()

    def update(self):
        """One update as the suite reads it: header, samples, extended block."""
        self.query(":SYST:QWDA:HDR?")
        self.query(":SYSTem:QWDAta:SAMPle?")
        return Iec(decode_hex_block(self.query(":SYSTem:QWDAta:EX?")))

    def close(self):
        self.sock.close()


class Iec:
    """The IEC section of one extended block."""

    def __init__(self, block):
        self.b = block

    def u32(self, at):
        return struct.unpack_from("<I", self.b, at)[0]

    def doubles(self, at, n):
        return struct.unpack_from("<%dd" % n, self.b, at)

    def table(self, slot, e):
        at = self.u32(slot) + 8 * e
        count, pointer = self.u32(at), self.u32(at + 4)
        return count, pointer

    def harmonic(self, e, n):
        count, pointer = self.table(HRM, e)
        assert n < count
        return self.doubles(pointer + 32 * n, 4)  # u, i, u %, i %

    def lines(self, e):
        return self.table(PWR, e)[0]

    def power(self, e, line):
        count, pointer = self.table(PWR, e)
        assert line < count
        return self.doubles(pointer + 32 * line, 4)  # p, q, s, phi

    def summary(self, e):
        return self.doubles(self.u32(STATE) + 112 * e, 14)


class Simulator:
    def __init__(self, *args):
        self.proc = subprocess.Popen([QWSIM, "--port", "0", *args], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        first = self.proc.stdout.readline().split()
        if len(first) != 2 or first[0] != "port":
            self.stop()
            raise RuntimeError("qwsim did not start: %r %s" % (first, self.proc.stderr.read()))
        self.port = int(first[1])

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.communicate()


class IecScenario(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "scenario.json")
        with open(self.path, "w") as f:
            json.dump(SCENARIO, f)
        self.sim = Simulator("--elements", "4", "--scenario", self.path)
        self.link = Link(self.sim.port)
        self.link.command(":DISPlay:MODE IECHARM")
        self.link.command(":RATE 250ms")
        self.assertEqual(self.link.query(":SIMulator:MEASmode?"), "131")

    def tearDown(self):
        self.link.close()
        self.sim.stop()
        self.dir.cleanup()

    def assertNear(self, got, want, what, tol=1e-9):
        self.assertTrue(abs(got - want) <= tol * max(1.0, abs(want)), "%s: %r, not %r" % (what, got, want))

    def test_segments_at_their_times_lay_out_the_section(self):
        i1 = 5.434782608695652
        for update in range(4):  # 0, 0.25, 0.5 and 0.75 s: the first segment
            iec = self.link.update()
            self.assertEqual(iec.table(HRM, 0)[0], 41, "orders 0 to 40")
            self.assertEqual(iec.lines(0), 410, "ten power lines per order")
            u, i, u100, i100 = iec.harmonic(0, 1)
            self.assertNear(u, 230, "U1")
            self.assertNear(i, i1, "I1")
            self.assertNear(u100, 100, "U1 %")
            self.assertNear(iec.harmonic(0, 3)[1], 2.0, "I3")
            self.assertNear(iec.harmonic(0, 3)[3], 2.0 / i1 * 100, "I3 %")
            self.assertNear(iec.harmonic(0, 5)[1], 1.0, "I5")
            self.assertNear(iec.harmonic(0, 3)[0], 0, "the voltage is a pure sine", 1e-12)
            self.assertNear(iec.harmonic(0, 21)[1], 0, "no order 21 yet", 1e-12)
            p, q, s, _ = iec.power(0, 10)
            self.assertNear(p, 1000, "P1")
            self.assertNear(q, 750, "Q1 after P")
            self.assertNear(s, 1250, "S1 after Q")
            for line in (0, 9, 11, 35):
                self.assertEqual(iec.power(0, line)[:3], (0.0, 0.0, 0.0), "line %d between orders" % line)
            self.assertNear(iec.power(0, 30)[0], 0, "a harmonic current on a pure sine carries no power", 1e-9)
            self.assertNear(iec.power(0, 30)[2], 0, "nor apparent power", 1e-9)
            p, q, s, _ = iec.power(1, 10)
            self.assertNear(iec.harmonic(1, 1)[1], 4.0, "element 2: 440 / (220 x 0.5)")
            self.assertNear(p, -440, "element 2 P1 (feeding back)")
            self.assertNear(s, 880, "element 2 S1")
            self.assertNear(abs(q), math.sqrt(880 ** 2 - 440 ** 2), "element 2 |Q1|")
            self.assertNear(iec.harmonic(1, 5)[1], 0, "element 2 was given no order 5", 1e-12)
            summary = iec.summary(0)
            thc = math.sqrt(2.0 ** 2 + 1.0 ** 2)
            self.assertNear(summary[7], thc, "THC")
            self.assertNear(summary[1], thc / i1 * 100, "THD of the current, per cent")
            self.assertNear(summary[8], 0, "POHC", 1e-12)
            self.assertNear(summary[9], 1000 / (230 * math.sqrt(i1 ** 2 + 5)), "PF", 1e-6)
            self.assertNear(summary[0], 0, "THDV", 1e-9)
            # Elements the scenario does not name draw nothing.
            self.assertNear(iec.harmonic(2, 1)[1], 0, "element 3", 1e-12)
            self.assertNear(iec.harmonic(2, 1)[0], 230, "element 3's supply")
        iec = self.link.update()  # 1.0 s: the second segment
        self.assertNear(iec.harmonic(0, 21)[1], 0.5, "I21 from 1 s")
        self.assertNear(iec.harmonic(0, 3)[1], 2.0, "I3 kept")
        self.assertNear(iec.summary(0)[8], 0.5, "POHC: order 21 alone")
        self.assertNear(iec.summary(0)[7], math.sqrt(4 + 1 + 0.25), "THC")
        self.assertNear(iec.harmonic(1, 1)[1], 100 / 220, "element 2: 100 W at 1.0")
        self.assertNear(iec.power(1, 10)[1], 0, "element 2 Q1 at 1.0", 1e-9)
        self.assertNear(iec.harmonic(1, 3)[1], 0.1, "element 2 I3 kept")

    def test_harmonic_current_and_burst_commands(self):
        self.link.update()
        self.link.command(":SIMulator:HARMonic:CURRent 1,7,0.3")
        # Refused: element 5 of four, order 1 (the fundamental is the scenario's), a negative current.
        for bad in ("5,7,1", "1,1,2", "1,7,-1", "1,7", "1,x,2"):
            self.link.command(":SIMulator:HARMonic:CURRent " + bad)
        self.link.command(":SIMulator:HARMonic:BURSt 1,5,3,2,4")
        seen = []
        for update in range(8):
            iec = self.link.update()
            self.assertNear(iec.harmonic(0, 7)[1], 0.3, "I7 as commanded")
            self.assertNear(iec.harmonic(0, 2)[1], 0, "order 2 untouched", 1e-12)
            seen.append(round(iec.harmonic(0, 5)[1], 9))
        self.assertEqual(seen, [3.0, 3.0, 1.0, 1.0, 3.0, 3.0, 1.0, 1.0], "2 updates of every 4 at 3 x 1 A")
        self.link.command(":SIMulator:HARMonic:BURSt 1,5,3,0,4")
        self.assertNear(self.link.update().harmonic(0, 5)[1], 1.0, "the burst ended")

    def test_bad_scenarios_are_refused_at_start(self):
        for text in ('{"segments": [{"U": [230]}]}', '{"segments": [{"t": 0, "harm": {"1": [2]}}]}',
                     '{"segments": [{"t": 0, "lambda": [0]}]}', '{"segment": []}', '{"segments": [',
                     '{"segments": [{"t": 0, "volts": [1]}]}'):
            with open(self.path, "w") as f:
                f.write(text)
            run = subprocess.run([QWSIM, "--port", "0", "--scenario", self.path], capture_output=True,
                                 text=True, timeout=20)
            self.assertEqual(run.returncode, 2, text)
            self.assertIn("scenario", run.stderr, text)


if __name__ == "__main__":
    QWSIM = sys.argv.pop(1)
    unittest.main()
