#!/usr/bin/python3
"""The active-power accuracy test's result table worked out from a simulator scenario, apart from the view.

Usage: power_accuracy_ref.py <scenario.json> <PEmax> [--element N] [--csv exported.csv]

The test runs ten steps of two minutes from its start (the scenario's zero: the start sets the update
rate); step k's set point is (10 - k) x 10 % of PEmax, and its second minute is judged: the one-minute mean
of P, the largest |P - set point| and the verdict against 5 % of PEmax (equal passes). The view's minutes
start at the first frame each state sees, so a judged minute ends up to DRIFT seconds late; the scenario
must hold one P over each judged minute and that margin, which is checked. Prints the table as the view
shows it, one row per line with tab-separated cells; with --csv, reads the exported file (GBK) back with
the csv module and exits 1 unless it holds exactly that table.
"""
import csv
import json
import sys

import numpy as np

DRIFT = 40.0  # seconds a judged minute may end late


def power_at(segments, element, t):
    """P of the element at time t: every timed segment up to t applied in order."""
    p = 0.0
    for s in sorted(segments, key=lambda s: s['t']):
        if s['t'] <= t and 'P' in s and len(s['P']) > element:
            p = float(s['P'][element])
    return p


def table(scenario, pemax, element):
    segments = scenario['segments']
    k = np.arange(10)
    set_points = (10 - k) * 0.1 * pemax
    means = np.zeros(10)
    deviations = np.zeros(10)
    for step in range(10):
        window = np.arange(120.0 * step + 60.0, 120.0 * step + 120.0 + DRIFT, 0.5)
        values = np.array([power_at(segments, element, t) for t in window])
        if not np.all(values == values[0]):
            raise SystemExit('step %d: the scenario changes P within the judged minute' % (step + 1))
        means[step] = values.mean()
        deviations[step] = np.max(np.abs(values - set_points[step]))
    limit = 0.05 * pemax
    verdicts = ['通过' if limit >= d else '不通过' for d in deviations]
    return [['有功功率设定值'] + ['%.4f W' % v for v in set_points],
            ['1min测量均值'] + ['%.4f W' % v for v in means],
            ['最大测量偏差'] + ['%.4f W' % v for v in deviations],
            ['是否通过测试'] + verdicts]


def main():
    args = sys.argv[1:]
    element = 0
    exported = None
    if '--element' in args:
        element = int(args[args.index('--element') + 1]) - 1
    if '--csv' in args:
        exported = args[args.index('--csv') + 1]
    with open(args[0], encoding='utf-8') as f:
        scenario = json.load(f)
    rows = table(scenario, float(args[1]), element)
    for row in rows:
        print('\t'.join(row))
    if exported is not None:
        with open(exported, encoding='gbk', newline='') as f:
            read = list(csv.reader(f))
        if read != rows:
            print('the exported table differs: %r' % read)
            return 1
        print('csv ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
