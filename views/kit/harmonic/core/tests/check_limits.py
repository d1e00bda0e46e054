#!/usr/bin/python3
"""Checks the section "Limits" of a display configuration against the limit values typed in here from
the standard's tables (class B 1.5 times class A). Prints each difference; exit status 1 on any.

Usage: check_limits.py display.xml
"""

import sys
import xml.etree.ElementTree as ET

A_ODD = [2.30, 1.14, 0.77, 0.40, 0.33, 0.21, 2.25]  # orders 3..13, then 15 as numerator
A_EVEN = [1.08, 0.43, 0.30, 1.84]                   # orders 2, 4, 6, then 8 as numerator
EXPECTED = {
    'LimitsOddA': A_ODD,
    'LimitsEvenA': A_EVEN,
    'LimitsOddB': [1.5 * x for x in A_ODD],
    'LimitsEvenB': [1.5 * x for x in A_EVEN],
    'LimitsOddC': [30, 10, 7, 5, 3, 3, 3],
    'LimitsEvenC': [2],
    'LimitsOddD': [3.4, 1.9, 1.0, 0.5, 0.35, 3.85 / 13, 3.85],  # 13 <= n <= 39: 3.85 / n
}


def main():
    root = ET.parse(sys.argv[1]).getroot()
    section = [d for d in root.iter('Display') if d.get('name') == 'Limits']
    if len(section) != 1:
        print('no single section Limits')
        return 1
    found = {s.get('name'): s.text for s in section[0].iter('Setting')}
    bad = 0
    for key, values in EXPECTED.items():
        pieces = [float(x) for x in (found.get(key) or '').split(':') if x]
        if len(pieces) != len(values) or any(abs(p - v) > 1e-9 for p, v in zip(pieces, values)):
            print('%s: %s, expected %s' % (key, found.get(key), values))
            bad += 1
    if 'LimitsEvenD' in found:
        print('LimitsEvenD present: class D has no even limits')
        bad += 1
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
