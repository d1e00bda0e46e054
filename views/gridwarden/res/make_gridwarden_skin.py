#!/usr/bin/python3
"""Draws the grid-code test view's ribbon strip and its four test icons.

Usage: make_gridwarden_skin.py <skin folder>
Writes toolbar/toolbar_VDE4105.png (18 pictures of 32 x 32, by icon number: 1 start, 2 pause, 3 stop, then
for each test its status, report and export pictures, 16 the live curves and 17 the curve comparison; 0 is
spare) and misc/PowerAccuracy.ico, misc/OverFrequency.ico, misc/3PhasesAsymmetry.ico and
misc/CharacteristicsCurve.ico (one 32 x 32 PNG picture each). Draws with skin/make_strips.py's canvas.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'skin'))
import make_strips as ms  # noqa: E402

MAGENTA = (230, 40, 230, 255)


def blank(c, ox):
    pass


def pause(c, ox):
    c.rect(ox + 9, 6, ox + 14, 26, ms.BLUE, radius=1)
    c.rect(ox + 18, 6, ox + 23, 26, ms.BLUE, radius=1)


def status(c, ox):
    c.rect(ox + 4, 5, ox + 28, 27, ms.WHITE, radius=2)
    c.rect(ox + 7, 20, ox + 25, 23, ms.GREEN)
    for k in range(3):
        c.line(ox + 8, 9 + 4 * k, ox + 24, 9 + 4 * k, 1.5, ms.DARK)


def report(c, ox):
    c.rect(ox + 7, 4, ox + 25, 28, ms.WHITE, radius=2)
    for k in range(5):
        c.line(ox + 10, 8 + 4 * k, ox + 22, 8 + 4 * k, 1.5, ms.DARK)


def export(c, ox):
    report(c, ox - 3)
    c.line(ox + 18, 20, ox + 28, 20, 2.5, ms.ORANGE)
    c.line(ox + 24, 16, ox + 28, 20, 2.5, ms.ORANGE)
    c.line(ox + 24, 24, ox + 28, 20, 2.5, ms.ORANGE)


def staircase(c, ox):
    c.line(ox + 4, 27, ox + 28, 27, 1.5, ms.DARK)
    c.line(ox + 4, 5, ox + 4, 27, 1.5, ms.DARK)
    for k in range(4):
        y = 8 + 4 * k
        c.line(ox + 5 + 6 * k, y, ox + 11 + 6 * k, y, 2, MAGENTA)
        c.line(ox + 11 + 6 * k, y, ox + 11 + 6 * k, y + 4, 2, MAGENTA)


def curve(c, ox):
    c.line(ox + 4, 27, ox + 28, 27, 1.5, ms.DARK)
    c.line(ox + 4, 5, ox + 4, 27, 1.5, ms.DARK)
    points = [(6, 24), (10, 22), (14, 18), (18, 12), (22, 9), (27, 8)]
    for (xa, ya), (xb, yb) in zip(points, points[1:]):
        c.line(ox + xa, ya, ox + xb, yb, 2, ms.BLUE)


def comparison(c, ox):
    curve(c, ox)
    for k in range(5):
        c.circle(ox + 7 + 5 * k, 23 - 3.5 * k, 1.5, ms.RED)


def frequency(c, ox):
    c.rect(ox + 2, 2, ox + 30, 30, ms.WHITE, radius=4)
    c.line(ox + 5, 10, ox + 14, 10, 2, ms.BLUE)
    c.line(ox + 14, 10, ox + 27, 24, 2, ms.RED)


def asymmetry(c, ox):
    c.rect(ox + 2, 2, ox + 30, 30, ms.WHITE, radius=4)
    for k, h in enumerate((18, 10, 14)):
        c.rect(ox + 7 + 7 * k, 27 - h, ox + 11 + 7 * k, 27, (ms.ORANGE, ms.GREEN, ms.RED)[k])


def accuracy(c, ox):
    c.rect(ox + 2, 2, ox + 30, 30, ms.WHITE, radius=4)
    staircase(c, ox)


def characteristic(c, ox):
    c.rect(ox + 2, 2, ox + 30, 30, ms.WHITE, radius=4)
    comparison(c, ox)


def strip_painters():
    return [blank, ms.icon_start, pause, ms.icon_stop,
            status, report, export, status, report, export, status, report, export, status, report, export,
            staircase, comparison]


def write_ico(path, painter):
    """An icon file holding one 32 x 32 PNG picture."""
    png_path = path + '.png.tmp'
    ms.single(png_path, painter, 32)
    with open(png_path, 'rb') as f:
        png = f.read()
    os.remove(png_path)
    header = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', 32, 32, 0, 0, 1, 32, len(png), 6 + 16)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + '.tmp', 'wb') as out:
        out.write(header + entry + png)
    os.replace(path + '.tmp', path)


def main():
    out = sys.argv[1]
    ms.strip(os.path.join(out, 'toolbar', 'toolbar_VDE4105.png'), strip_painters())
    for name, painter in (('PowerAccuracy.ico', accuracy), ('OverFrequency.ico', frequency),
                          ('3PhasesAsymmetry.ico', asymmetry), ('CharacteristicsCurve.ico', characteristic)):
        write_ico(os.path.join(out, 'misc', name), painter)


if __name__ == '__main__':
    main()
