#!/usr/bin/python3
"""The active-power accuracy test's result table worked out from a simulator scenario, apart from the view.

Usage: power_accuracy_ref.py <scenario.json> <PEmax> [--element N] [--csv exported.csv] [--shown table.txt]

The test runs ten steps of two minutes from its start (the scenario's zero: the start sets the update
rate); step k's set point is (10 - k) x 10 % of PEmax, and its second minute is judged: the mean of P over
the minute's frames, the largest |P - set point| and the verdict against 5 % of PEmax (equal passes).

Each state of the test starts at the first frame it sees and ends at its first frame a minute or more
later, so from one state's start to the next's takes a minute and up to two frame intervals (PERIOD): the
judged minute of step k starts between (2k + 1) x 61 s and (2k + 1) x 63 s. The scenario must hold one P,
the step's base, wherever that uncertainty reaches; inside the part that every judged minute covers it
may change (spikes), and outside the judged minutes anything goes. The largest deviation then follows
exactly; the mean lies in a range, because how many frames fall into the minute and into each spike
depends on the frame interval (SPACING).

Prints the table, the means as "low..high W"; with --csv, reads the exported file (GBK) back with the csv
module, with --shown a file of the shown rows (tab-separated cells, one row per line), and exits 1 unless
each holds the set points, deviations and verdicts exactly and every mean within its range.
"""
import csv
import json
import math
import sys

PERIOD = (61.0, 63.0)  # seconds from one state's first frame to the next state's first frame
SPACING = (1.0, 1.25)  # seconds between frames
STEP = 0.05  # seconds between the points at which the scenario is looked at


def power_at(segments, element, t):
    """P of the element at time t: every timed segment up to t applied in order."""
    p = 0.0
    for s in segments:
        if s['t'] <= t and 'P' in s and len(s['P']) > element:
            p = float(s['P'][element])
    return p


def points(start, end):
    n = int(math.floor((end - start) / STEP))
    return [start + i * STEP for i in range(n + 1)]


def step_figures(segments, element, k, set_point):
    earliest = (2 * k + 1) * PERIOD[0]
    latest = (2 * k + 1) * PERIOD[1]
    sure = (latest, earliest + 60.0)  # in every judged minute the frames can make
    reach = (earliest, latest + 60.0 + SPACING[1])  # in some
    if sure[1] - sure[0] < 10:
        raise SystemExit('step %d: the uncertainty leaves no sure part of the judged minute' % (k + 1))
    base = power_at(segments, element, sure[0])
    for t in points(reach[0], sure[0]) + points(sure[1], reach[1]):
        if power_at(segments, element, t) != base:
            raise SystemExit('step %d: P changes at %.2f s, where the judged minute may or may not reach'
                             % (k + 1, t))
    # The spikes inside the sure part: (value, seconds) for every stretch of P off the base.
    spikes = []
    values = [(t, power_at(segments, element, t)) for t in points(sure[0], sure[1])]
    run_start = None
    for i, (t, v) in enumerate(values):
        if v != base and run_start is None:
            run_start = i
        if run_start is not None and (i + 1 == len(values) or values[i + 1][1] != values[run_start][1]):
            spikes.append((values[run_start][1], (i - run_start + 1) * STEP))
            run_start = None
    deviation = max([abs(base - set_point)] + [abs(v - set_point) for v, _ in spikes])
    # Frames in the minute, and in a spike of d seconds, for frames SPACING apart (one more or fewer for
    # the jitter of the frames against the spike's edges).
    frames = (math.floor(60.0 / SPACING[1]), math.floor(60.0 / SPACING[0]) + 2)
    low_sum = high_sum = 0.0
    for v, d in spikes:
        counts = (max(math.floor(d / SPACING[1]) - 1, 0), math.floor(d / SPACING[0]) + 1)
        ends = [c * (v - base) for c in counts]
        low_sum += min(ends)
        high_sum += max(ends)
    means = [base + s / n for s in (low_sum, high_sum) for n in frames]
    return base, min(means), max(means), deviation


def table(scenario, pemax, element):
    segments = sorted(scenario['segments'], key=lambda s: s['t'])
    set_points = [(10 - k) * 0.1 * pemax for k in range(10)]
    figures = [step_figures(segments, element, k, set_points[k]) for k in range(10)]
    limit = 0.05 * pemax
    return {
        'set_points': ['有功功率设定值'] + ['%.4f W' % v for v in set_points],
        'means': [(low, high) for _, low, high, _ in figures],
        'deviations': ['最大测量偏差'] + ['%.4f W' % f[3] for f in figures],
        'verdicts': ['是否通过测试'] + ['通过' if limit >= f[3] else '不通过' for f in figures],
    }


def check(rows, expected, what):
    """The differences of a table read back from the expected one; empty when it agrees."""
    problems = []
    if len(rows) != 4:
        return ['%s: %d rows' % (what, len(rows))]
    for index, key in ((0, 'set_points'), (2, 'deviations'), (3, 'verdicts')):
        if rows[index] != expected[key]:
            problems.append('%s row %d: %r' % (what, index, rows[index]))
    if len(rows[1]) != 11 or rows[1][0] != '1min测量均值':
        problems.append('%s means: %r' % (what, rows[1]))
    else:
        for k, (cell, (low, high)) in enumerate(zip(rows[1][1:], expected['means'])):
            value = float(cell.split()[0]) if cell.endswith(' W') else float('nan')
            if not low - 5e-5 <= value <= high + 5e-5:
                problems.append('%s step %d mean %s outside %.4f..%.4f' % (what, k + 1, cell, low, high))
    return problems


def main():
    args = sys.argv[1:]
    element = 0
    if '--element' in args:
        element = int(args[args.index('--element') + 1]) - 1
    with open(args[0], encoding='utf-8') as f:
        scenario = json.load(f)
    expected = table(scenario, float(args[1]), element)
    print('\t'.join(expected['set_points']))
    print('\t'.join(['1min测量均值'] + ['%.4f..%.4f W' % m for m in expected['means']]))
    print('\t'.join(expected['deviations']))
    print('\t'.join(expected['verdicts']))
    failed = False
    for option, what in (('--csv', 'csv'), ('--shown', 'shown')):
        if option not in args:
            continue
        path = args[args.index(option) + 1]
        if option == '--csv':
            with open(path, encoding='gbk', newline='') as f:
                rows = list(csv.reader(f))
        else:
            with open(path, encoding='utf-8') as f:
                rows = [line.rstrip('\n').split('\t') for line in f if line.strip()]
        problems = check(rows, expected, what)
        for p in problems:
            print(p)
        failed = failed or bool(problems)
        if not problems:
            print('%s ok' % what)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
