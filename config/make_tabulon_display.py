#!/usr/bin/python3
"""Writes Config/Default/display.xml: the numeric report view's default item configuration (the display
"Tabulon") and the harmonic emission test's limit table (the display "Limits"). Tabulon's: nine
categories, seven channel and three group entries where a category has them, the items in the positions
the frame table reads them from. Shown: Urms, Irms and P of every element, Uthd and Ithd of the
harmonics, Uthd of the IEC indices; no limit filter is on and no order-dependent item is shown, so the
first analysis asks for no harmonic orders.

Usage: make_tabulon_display.py [path, default Config/Default/display.xml beside this script]
"""

import os
import sys
import xml.etree.ElementTree as ET

NORMAL_CHANNEL = ['freqU', 'freqI', 'Urms', 'Irms', 'Umn', 'Imn', 'Udc', 'Idc', 'Urmn', 'Irmn', 'U+peak',
                  'I+peak', 'U-peak', 'I-peak', 'P+peak', 'CfU', 'CfI', 'UFF', 'IFF', 'P', 'Pc', 'S', 'Q',
                  'λ', 'φ', 'Time', 'WP', 'WP+', 'WP-', 'WS', 'WQ', 'q', 'q+', 'q-', 'Pdc', 'Pdc+', 'Pdc-',
                  'Pmpp', 'ηMPPTS', 'ηMPPTD']
NORMAL_GROUP = (['Urms', 'Umn', 'Udc', 'Urmn', 'Irms', 'Imn', 'Idc', 'Irmn', 'P', 'S', 'Q', 'Pc', 'λ', 'φ',
                 'WP', 'WP+', 'WP-', 'WS', 'WQ', 'q', 'q+', 'q-', 'Pdc', 'Pdc+', 'Pdc-'] +
                ['Δ%sF%d' % (k, f) for f in range(1, 5) for k in ('RMS', 'MEAN', 'DC', 'RMEAN')] +
                ['ΔP1', 'ΔP2', 'ΔP3', 'ΔQ1', 'ΔQ2', 'ΔQ3', 'Δλ1', 'Δλ2', 'Δλ3', 'φUi-Uj', 'φUi-Uk',
                 'φUi-Ii', 'φUi-Ij', 'φUi-Ik'])
HARMONIC_CHANNEL = ['Uthd', 'Ithd', 'Pthd', 'Uthf', 'Ithf', 'Utif', 'Itif', 'hvf', 'hcf', 'U', 'I', 'P', 'S',
                    'Q', 'λ', 'Z', 'Rs', 'Xs', 'Rp', 'Xp', 'Uhdf', 'Ihdf', 'Phdf', 'φ', 'φU', 'φI']
HARMONIC_GROUP = ['U(1)', 'I(1)', 'P(1)', 'S(1)', 'Q(1)', 'λ(1)', 'U(T)', 'I(T)', 'P(T)', 'S(T)', 'Q(T)',
                  'λ(T)']
MOTOR = ['Speed', 'Torque', 'Theta', 'SyncSp', 'Pm', 'Slip', 'Uin', 'Iin', 'Pin', 'Ke', 'Eff', 'Loss']
USERDEF = ['Udef1', 'Udef2', 'η1', 'η2', 'η3', 'η4', 'η5', 'η6']
USERDEFFUNC = ['F%d' % k for k in range(1, 21)]
SUBGROUP = ['U', 'I', 'U%', 'I%']
STAT = ['Uthd', 'THDind', 'THDcmp', 'TDD', 'DIN', 'Ithd', 'PWHD', 'THC', 'POHC']
INTERSTAT = ['UTDC', 'UTDR', 'UTID', 'UTSHD', 'ITDC', 'ITDR', 'ITID', 'ITSHD']

SHOWN = {'Normal': {'Urms', 'Irms', 'P'}, 'Harmonic': {'Uthd', 'Ithd'}, 'Stat': {'Uthd'}}
UNITS = {'SubGroup': ['V', 'A', '%', '%'], 'ISubGroup': ['V', 'A', '%', '%'], 'Stat': ['%'] * 9,
         'InterStat': ['%'] * 8}


def entry(category, name, items, suffix, group=False):
    blocks = [name + ':true']
    for p, item in enumerate(items):
        shown = not group and item in SHOWN.get(category, set())
        per_order = (category == 'Harmonic' and not group and p >= 9) or category in ('SubGroup', 'ISubGroup')
        unit = UNITS.get(category, ['----'] * len(items))[p] if category in UNITS else '----'
        blocks.append(':'.join([item + suffix, 'true' if shown else 'false', '0.0000', '0.0000', unit,
                                'false', 'true' if per_order else 'false']))
    return ' '.join(blocks)


def settings():
    out = []
    for category, channel, group in [('Normal', NORMAL_CHANNEL, NORMAL_GROUP),
                                     ('Harmonic', HARMONIC_CHANNEL, HARMONIC_GROUP)]:
        out.append((category, 'true'))
        for n in range(1, 8):
            out.append(('%s_Channel_%d' % (category, n), entry(category, 'Element%d' % n, channel, str(n))))
        for n, letter in enumerate('ABC', 1):
            out.append(('%s_Group_%d' % (category, n),
                        entry(category, 'Σ' + letter, group, 'Σ' + letter, group=True)))
    for category, items in [('Motor', MOTOR), ('Userdef', USERDEF), ('UserDefFunc', USERDEFFUNC)]:
        out.append((category, 'true'))
        out.append(('%s_Channel_1' % category, entry(category, category, items, '')))
    for category, items in [('SubGroup', SUBGROUP), ('ISubGroup', SUBGROUP), ('Stat', STAT),
                            ('InterStat', INTERSTAT)]:
        out.append((category, 'true'))
        for n in range(1, 8):
            out.append(('%s_Channel_%d' % (category, n), entry(category, 'Element%d' % n, items, str(n))))
    return out


# The harmonic emission test's limit table (section "Limits"): classes A and B in amperes, the entries of
# orders 8 and 15 numerators over the order; class C in per cent of the fundamental; class D in mA per watt,
# order 15 a numerator. Class B is 1.5 times class A. Class D's order 13 falls as 3.85 / n like the orders
# above it and is written to full double precision: a rounded 0.296 lies below it, and failed a 300 W unit
# drawing 0.08882 A, within its limit of 3.85 / 13 x 300 W = 0.08885 A.
LIMITS = [('LimitsOddA', '2.30:1.14:0.77:0.40:0.33:0.21:2.25'),
          ('LimitsEvenA', '1.08:0.43:0.30:1.84'),
          ('LimitsOddB', '3.45:1.71:1.155:0.60:0.495:0.315:3.375'),
          ('LimitsEvenB', '1.62:0.645:0.45:2.76'),
          ('LimitsOddC', '30:10:7:5:3:3:3'),
          ('LimitsEvenC', '2'),
          ('LimitsOddD', '3.4:1.9:1.0:0.5:0.35:%r:3.85' % (3.85 / 13))]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'Config', 'Default', 'display.xml')
    root = ET.Element('Displays')
    display = ET.SubElement(root, 'Display', name='Tabulon')
    for name, value in settings():
        ET.SubElement(display, 'Setting', name=name).text = value
    limits = ET.SubElement(root, 'Display', name='Limits')
    for name, value in LIMITS:
        ET.SubElement(limits, 'Setting', name=name).text = value
    ET.indent(root)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(b'<?xml version="1.0" ?>\n')
        f.write(ET.tostring(root, encoding='utf-8'))
        f.write(b'\n')


if __name__ == '__main__':
    main()
