#!/usr/bin/python3
"""Draws the flicker test view's ribbon strip, guide picture and icon and writes them as PNG files.

Usage: make_flicker_skin.py <output folder> [--icon path]
Writes toolbar/toolbar_IEC61000-3-3.png, the strip of the view's tab (22 pictures, by icon number: 3 the
settings, 5 the report, 7 the test list, 8 the number view, 11 the dmax trend, 12 the d(t) trend, 13 the
dc trend, 14 saving the test, 18 the report of a stored test, 20 start, 21 stop; the others are spare),
and misc/FlickerGuide.png (what a new flicker test view shows before it is set up: an analyser feeding a
voltage whose envelope fluctuates, and the lamp that flickers with it; the harmonic test views show their
bar chart of orders instead).
With --icon, also the plug-in's 32 x 32 icon at that path. Draws with skin/make_strips.py's canvas.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'skin'))
import make_strips as ms  # noqa: E402

WAVE = (46, 110, 196, 255)
LIMIT = (210, 50, 45, 255)


def wave(c, ox, oy=16, amplitude=7, colour=WAVE):
    points = [(ox + 4 + k, oy + amplitude * math.sin(k / 24 * 2 * math.pi) * (0.5 + 0.5 * (k % 8 < 4)))
              for k in range(25)]
    for a, b in zip(points, points[1:]):
        c.line(a[0], a[1], b[0], b[1], 2, colour)


def blank(c, ox):
    pass


def icon_settings(c, ox):
    ms.icon_settings(c, ox)


def icon_report(c, ox):
    c.rect(ox + 7, 4, ox + 25, 28, ms.WHITE, radius=2)
    for k in range(4):
        c.line(ox + 10, 9 + 4 * k, ox + 22, 9 + 4 * k, 1.5, ms.DARK)
    wave(c, ox - 1, 24, 2)


def icon_list(c, ox):
    for k in range(4):
        c.rect(ox + 5, 5 + 6 * k, ox + 27, 9 + 6 * k, ms.BLUE if k == 0 else ms.DARK, radius=1)


def icon_numbers(c, ox):
    c.rect(ox + 4, 5, ox + 28, 27, ms.WHITE, radius=2)
    for k in range(4):
        c.line(ox + 6, 10 + 5 * k, ox + 26, 10 + 5 * k, 1, ms.DARK)
    c.line(ox + 14, 6, ox + 14, 26, 1, ms.DARK)
    c.rect(ox + 16, 11, ox + 25, 14, LIMIT)


def trend(colour):
    def paint(c, ox):
        c.line(ox + 4, 27, ox + 28, 27, 1.5, ms.DARK)
        c.line(ox + 4, 5, ox + 4, 27, 1.5, ms.DARK)
        heights = [8, 12, 10, 16, 13, 18]
        for k, (a, b) in enumerate(zip(heights, heights[1:])):
            c.line(ox + 6 + 4 * k, 27 - a, ox + 10 + 4 * k, 27 - b, 2, colour)
        c.line(ox + 5, 8, ox + 28, 8, 1.5, LIMIT)
    return paint


def icon_save(c, ox):
    c.rect(ox + 5, 5, ox + 27, 27, ms.BLUE, radius=2)
    c.rect(ox + 9, 5, ox + 23, 13, ms.WHITE)
    c.rect(ox + 9, 18, ox + 23, 27, ms.WHITE)


def icon_start(c, ox):
    ms.icon_start(c, ox)


def icon_stop(c, ox):
    ms.icon_stop(c, ox)


def strip_painters():
    painters = [blank] * 22
    for k, p in {3: icon_settings, 5: icon_report, 7: icon_list, 8: icon_numbers, 11: trend(WAVE),
                 12: trend((60, 160, 80, 255)), 13: trend((200, 120, 40, 255)), 14: icon_save, 18: icon_report,
                 20: icon_start, 21: icon_stop}.items():
        painters[k] = p
    return painters


def plugin_icon(c, ox):
    c.rect(ox + 2, 2, ox + 30, 30, ms.WHITE, radius=4)
    wave(c, ox)
    c.line(ox + 4, 7, ox + 28, 7, 1.5, LIMIT)


def guide(c):
    ms.guide_analyser(c)

    # the voltage, its amplitude fluctuating between its envelope
    def envelope(x):
        return 26 + 8 * math.sin((x - 150) / 118 * 2 * math.pi * 1.5)

    def curve(points, width, colour):
        for a, b in zip(points, points[1:]):
            c.line(a[0], a[1], b[0], b[1], width, colour)

    xs = [148 + k * 0.32 for k in range(361)]
    curve([(x, 80 - envelope(x) * math.sin((x - 150) / 126 * 2 * math.pi * 9)) for x in xs], 1.6, WAVE)
    for sign in (-1, 1):
        curve([(148 + k * 1.92, 80 + sign * envelope(148 + k * 1.92)) for k in range(61)], 1.4, ms.ORANGE)
    # the lamp and its flicker
    c.circle(292, 70, 13, ms.DARK)
    c.circle(292, 70, 11, (255, 214, 90, 255))
    c.rect(286, 84, 298, 96, ms.GREY, radius=1.5)
    for dx, dy in ((0, -1), (0.7, -0.7), (1, 0), (-0.7, -0.7), (-1, 0)):
        c.line(292 + dx * 17, 70 + dy * 17, 292 + dx * 24, 70 + dy * 24, 2, ms.ORANGE)


def main():
    out = sys.argv[1]
    for sub in ('toolbar', 'misc'):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    ms.strip(os.path.join(out, 'toolbar', 'toolbar_IEC61000-3-3.png'), strip_painters())
    ms.picture(os.path.join(out, 'misc', 'FlickerGuide.png'), 320, 160, guide)
    if '--icon' in sys.argv:
        ms.single(sys.argv[sys.argv.index('--icon') + 1], plugin_icon, 32)


if __name__ == '__main__':
    main()
