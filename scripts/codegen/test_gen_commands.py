#!/usr/bin/python3
"""The command-table generator refuses table mistakes instead of generating wrong commands."""

import os
import subprocess
import tempfile
import unittest

GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_commands.py")
GOOD = "SetHold\t:HOLD %s\tonoff:state\t-\t1\tGetHold ; 1\nGetHold\t:HOLD?\t-\tbool\t-\t-\n"


def run(table):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "t.tsv")
        with open(path, "w", encoding="utf-8") as f:
            f.write(table)
        out = [os.path.join(d, n) for n in ("d.inc", "d.cpp", "r.inc")]
        p = subprocess.run(["/usr/bin/python3", GENERATOR, "--table", path, "--class-name", "NS::C", "--enum-text", "T",
                            "--enum-lookup", "L", "--helpers", "H", "--decl", out[0], "--defs", out[1],
                            "--roundtrip", out[2]], capture_output=True, text=True)
        texts = [open(o, encoding="utf-8").read() if os.path.exists(o) else "" for o in out]
        return p.returncode, p.stderr, texts


class Generator(unittest.TestCase):
    def test_good_table(self):
        rc, err, (decl, defs, roundtrip) = run(GOOD)
        self.assertEqual(rc, 0, err)
        self.assertIn("int SetHold(std::int8_t state);", decl)
        self.assertIn('state > 0 ? "ON" : "OFF"', defs)
        self.assertIn("QueryBool(value, command)", defs)
        self.assertIn("c.SetHold(1)", roundtrip)

    def test_refusals(self):
        bad = {
            "conversion count": "SetX\t:X %d,%d\tint:a\t-\t-\t-\n",
            "conversion kind": "SetX\t:X %d\tonoff:a\t-\t-\t-\n",
            "unknown argument type": "SetX\t:X %d\tlong:a\t-\t-\t-\n",
            "unknown reply form": "GetX\t:X?\t-\tquad\t-\t-\n",
            "index without two forms": "SetX\t:X %d\tidx:i int:a\t-\t-\t-\n",
            "indexed form without its number": "SetX\t:X %d | :X:Y %d\tidx:i int:a\t-\t-\t-\n",
            "keyword as a name": "SetX\t:X %d\tint:class\t-\t-\t-\n",
            "duplicate method": GOOD + "GetHold\t:HOLD?\t-\tbool\t-\t-\n",
            "column count": "SetX\t:X\t-\t-\t-\n",
            "check of no query": "SetX\t:X %d\tint:a\t-\t1\tGetY ; 1\n",
            "sample count": "SetX\t:X %d\tint:a\t-\t1 2\tGetHold ; 1\n" + GOOD,
        }
        for what, table in bad.items():
            with self.subTest(what):
                rc, err, _ = run(table)
                self.assertNotEqual(rc, 0)
                self.assertTrue(err.strip(), what)


if __name__ == "__main__":
    unittest.main()
