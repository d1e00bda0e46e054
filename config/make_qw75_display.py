#!/usr/bin/python3
"""Writes the QW750 report view's default item configuration, the display "Tabulon" of
Config/Current/75_display.xml: thirteen categories, seven channel entries (elements, or motors) and three
group entries where a category has them. The items stand in the positions the report filters read them
from: the normal, harmonic and motor items by the catalogue functions of the filters' tables (names from
the catalogue), the IEC items as in the analysers' report, then the cycle, FFT and flicker items. Shown:
Urms, Irms and P (also of the cycle data), Uthd and Ithd of the harmonics, Uthd of the IEC indices, the
U and I spectra of the FFT data and PST and PLT of the flicker data; no limit filter is on and no
order-dependent harmonic item is shown. The IEC, cycle, FFT and flicker items carry their units (their
filters caption the columns with them); the others' units come from the catalogue.

Usage: make_qw75_display.py [path, default Config/Current/75_display.xml beside this script]
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

import make_tabulon_display as analysers

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', 'data')


def catalogue_names():
    """Function id -> its name, from the catalogue's rows {id, L"name", ...}."""
    with open(os.path.join(DATA, 'Qw75Catalogue.cpp'), encoding='utf-8') as f:
        return {int(i): name for i, name in re.findall(r'\{(\d+), L"([^"]*)"', f.read())}


def filter_table(name):
    """The function ids of one position table of the report filters."""
    with open(os.path.join(DATA, 'Qw75DataFilter.cpp'), encoding='utf-8') as f:
        body = re.search(r'constexpr int32_t %s\[\] = \{([^}]*)\}' % name, f.read()).group(1)
    return [int(v) for v in body.replace('\n', ' ').split(',') if v.strip()]


CYCLE = ['UPp', 'UPn', 'IPp', 'IPn', 'Urms', 'Irms', 'P', 'S', 'Q', 'λ', 'FreqU', 'FreqI']
CYCLE_GROUP = CYCLE[4:10]
CYCLE_MOTOR = ['TorquePp', 'TorquePn', 'SpeedPp', 'SpeedPn', 'Speed', 'Torque', 'Pm']
FFT = ['U', 'I', 'P', 'Q']
FFT_GROUP = ['P', 'Q']
FLICKER = ['Un', 'Freq', 'DC', 'DMAX', 'dt', 'PST', 'PLT']

# The units of the cycle, FFT and flicker items by name: their filters take a column's unit from the item.
ITEM_UNITS = {
    'CycleNormal': {'UPp': 'V', 'UPn': 'V', 'IPp': 'A', 'IPn': 'A', 'Urms': 'V', 'Irms': 'A', 'P': 'W',
                    'S': 'VA', 'Q': 'var', 'FreqU': 'Hz', 'FreqI': 'Hz'},
    'CycleMotor': {'TorquePp': 'Nm', 'TorquePn': 'Nm', 'SpeedPp': 'rpm', 'SpeedPn': 'rpm', 'Speed': 'rpm',
                   'Torque': 'Nm', 'Pm': 'W'},
    'FFTNormal': {'U': 'V', 'I': 'A', 'P': 'W', 'Q': 'var'},
    'Flicker': {'Un': 'V', 'Freq': 'Hz', 'DC': '%', 'DMAX': '%', 'dt': 'ms'},
}

SHOWN = {'Normal': {'Urms', 'Irms', 'P'}, 'Harmonic': {'Uthd', 'Ithd'}, 'Stat': {'Uthd'},
         'CycleNormal': {'Urms', 'Irms', 'P'}, 'FFTNormal': {'U', 'I'}, 'Flicker': {'PST', 'PLT'}}
# The harmonic channel items from this position on are read per selected order.
HARMONIC_ORDERED_FROM = 17


def entry(category, name, items, suffix, group=False):
    blocks = [name + ':true']
    units = analysers.UNITS.get(category)
    for p, item in enumerate(items):
        shown = not group and item in SHOWN.get(category, set())
        per_order = ((category == 'Harmonic' and not group and p >= HARMONIC_ORDERED_FROM) or
                     category in ('SubGroup', 'ISubGroup'))
        blocks.append(':'.join([item + suffix, 'true' if shown else 'false', '0.0000', '0.0000',
                                units[p] if units else ITEM_UNITS.get(category, {}).get(item, '----'), 'false',
                                'true' if per_order else 'false']))
    return ' '.join(blocks)


def settings():
    names = catalogue_names()
    by_ids = lambda *tables: [names[i] for t in tables for i in filter_table(t)]
    with_groups = [('Normal', by_ids('kNormalChannel'), by_ids('kNormalGroup')),
                   ('Harmonic', by_ids('kHarmonicPlain', 'kHarmonicOrdered'), by_ids('kHarmonicGroup')),
                   ('CycleNormal', CYCLE, CYCLE_GROUP), ('FFTNormal', FFT, FFT_GROUP)]
    per_element = [('SubGroup', analysers.SUBGROUP), ('ISubGroup', analysers.SUBGROUP),
                   ('Stat', analysers.STAT), ('InterStat', analysers.INTERSTAT), ('Flicker', FLICKER)]
    out = {}
    for category, channel, group in with_groups:
        out[category] = [(category, 'true')]
        for n in range(1, 8):
            out[category].append(('%s_Channel_%d' % (category, n), entry(category, 'Element%d' % n, channel, str(n))))
        for n, letter in enumerate('ABC', 1):
            out[category].append(('%s_Group_%d' % (category, n),
                                  entry(category, 'Σ' + letter, group, 'Σ' + letter, group=True)))
    for category, items in [('Motor', by_ids('kMotor')), ('CycleMotor', CYCLE_MOTOR)]:
        out[category] = [(category, 'true')]
        for n in range(1, 8):
            out[category].append(('%s_Channel_%d' % (category, n), entry(category, 'Motor%d' % n, items, str(n))))
    for category, items in [('Userdef', by_ids('kUserdef')), ('UserDefFunc', analysers.USERDEFFUNC)]:
        out[category] = [(category, 'true'), ('%s_Channel_1' % category, entry(category, category, items, ''))]
    for category, items in per_element:
        out[category] = [(category, 'true')]
        for n in range(1, 8):
            out[category].append(('%s_Channel_%d' % (category, n), entry(category, 'Element%d' % n, items, str(n))))
    order = ['Normal', 'Harmonic', 'Motor', 'Userdef', 'UserDefFunc', 'SubGroup', 'ISubGroup', 'Stat',
             'InterStat', 'CycleNormal', 'CycleMotor', 'FFTNormal', 'Flicker']
    return [setting for category in order for setting in out[category]]


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, 'Config', 'Current', '75_display.xml')
    root = ET.Element('Displays')
    display = ET.SubElement(root, 'Display', name='Tabulon')
    for name, value in settings():
        ET.SubElement(display, 'Setting', name=name).text = value
    ET.indent(root)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(b'<?xml version="1.0" ?>\n')
        f.write(ET.tostring(root, encoding='utf-8'))
        f.write(b'\n')


if __name__ == '__main__':
    main()
