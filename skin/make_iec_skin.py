#!/usr/bin/python3
"""Draws the harmonic emission test view's pictures and writes them as PNG files.

Usage: make_iec_skin.py <output folder> [--icon path]
Writes toolbar/IEC61000-3-2ToobBar.png, the ribbon strip of the view's tab (27 pictures, by icon number:
1 the test list, 2 the settings, 3 start, 4 stop, 6 the report, 15 saving the test, 17 the real-time
view, 18 the table, 19 the averages, 20 the linear maxima, 21 the normalised maxima, 22 one order's curve,
23 the total harmonic current, 24 the partial odd harmonic current, 26 the export; the others are spare),
misc/Guide1.png (what a new test view shows before it is set up: an analyser feeding a bar chart of
orders under a limit line), misc/AnalysisSuccess.png and misc/AnalysisFail.png (the result tip's tick
and cross), misc/SummayPreview.png (the report preview's button of a unit: a summary page with its lines
and a small bar chart). With --icon, also the plug-in's 32 x 32 icon at that path. Draws with make_strips.py's canvas.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_strips as ms  # noqa: E402

LIMIT = (210, 50, 45, 255)
BAR = (211, 155, 101, 255)


def bars(c, ox, heights, colour=BAR, oy=0):
    for k, h in enumerate(heights):
        x = ox + 5 + k * 5
        c.rect(x, oy + 27 - h, x + 3.5, oy + 27, colour)
    c.line(ox + 3, oy + 27.5, ox + 29, oy + 27.5, 1.2, ms.DARK)


def limit_line(c, ox, y):
    c.line(ox + 3, y, ox + 29, y, 1.2, LIMIT)


def icon_list(c, ox):
    c.rect(ox + 5, 4, ox + 27, 28, ms.WHITE, radius=1.5)
    for k in range(4):
        c.line(ox + 9, 9 + k * 5, ox + 24, 9 + k * 5, 1.5, ms.BLUE)


def icon_settings(c, ox):
    c.circle(ox + 16, 16, 10, ms.GREY)
    c.circle(ox + 16, 16, 4, ms.WHITE)


def icon_start(c, ox):
    c.circle(ox + 16, 16, 12, ms.GREEN)
    c.fill(lambda x, y: x - ox >= 12 and abs(y - 16) <= (x - ox - 12) * -0.8 + 8 and x - ox <= 23,
           ms.WHITE, (ox + 11, 6, ox + 24, 26))


def icon_stop(c, ox):
    c.circle(ox + 16, 16, 12, ms.RED)
    c.rect(ox + 11, 11, ox + 21, 21, ms.WHITE)


def icon_report(c, ox):
    c.rect(ox + 7, 3, ox + 25, 29, ms.WHITE, radius=1)
    c.rect(ox + 7, 3, ox + 25, 8, ms.BLUE)
    for k in range(3):
        c.line(ox + 10, 13 + k * 5, ox + 22, 13 + k * 5, 1.2, ms.GREY)


def icon_save(c, ox):
    c.rect(ox + 5, 5, ox + 27, 27, ms.BLUE, radius=2)
    c.rect(ox + 9, 5, ox + 23, 13, ms.WHITE)
    c.rect(ox + 10, 18, ox + 22, 27, ms.SCREEN)


def icon_realtime(c, ox):
    c.rect(ox + 3, 6, ox + 29, 26, ms.SCREEN, radius=2)
    pts = [(4, 18), (9, 12), (13, 20), (17, 10), (21, 19), (25, 13), (28, 16)]
    for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
        c.line(ox + xa, ya, ox + xb, yb, 1.6, ms.GREEN)


def icon_table(c, ox):
    c.rect(ox + 3, 5, ox + 29, 27, ms.WHITE, radius=1)
    c.rect(ox + 3, 5, ox + 29, 10, ms.BLUE)
    for k in range(1, 4):
        c.line(ox + 3, 10 + k * 4.3, ox + 29, 10 + k * 4.3, 0.8, ms.GREY)
    c.line(ox + 12, 5, ox + 12, 27, 0.8, ms.GREY)


def icon_average(c, ox):
    bars(c, ox, [16, 10, 6, 4, 3])


def icon_linear(c, ox):
    bars(c, ox, [20, 14, 9, 6, 4])
    limit_line(c, ox, 10)


def icon_normalised(c, ox):
    bars(c, ox, [12, 18, 8, 10, 6], colour=ms.BLUE)
    limit_line(c, ox, 13)


def icon_curve(c, ox):
    pts = [(4, 22), (8, 14), (12, 18), (16, 8), (20, 16), (24, 11), (28, 13)]
    for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
        c.line(ox + xa, ya, ox + xb, yb, 1.8, ms.ORANGE)
    c.line(ox + 3, 27.5, ox + 29, 27.5, 1.2, ms.DARK)


def icon_total(c, ox):
    bars(c, ox, [14, 15, 13, 16, 14], colour=ms.GREEN)


def icon_odd(c, ox):
    bars(c, ox, [6, 11, 7, 12, 8], colour=ms.ORANGE)


def icon_export(c, ox):
    icon_report(c, ox)
    c.line(ox + 18, 22, ox + 29, 22, 2.4, ms.GREEN)
    c.line(ox + 25, 18, ox + 29, 22, 2.4, ms.GREEN)
    c.line(ox + 25, 26, ox + 29, 22, 2.4, ms.GREEN)


def blank(c, ox):
    pass


def strip_painters():
    painters = [blank] * 27
    for k, p in {1: icon_list, 2: icon_settings, 3: icon_start, 4: icon_stop, 6: icon_report, 15: icon_save,
                 17: icon_realtime, 18: icon_table, 19: icon_average, 20: icon_linear, 21: icon_normalised,
                 22: icon_curve, 23: icon_total, 24: icon_odd, 26: icon_export}.items():
        painters[k] = p
    return painters


def guide(c):
    ms.guide_analyser(c)
    # the orders under their limit
    heights = [70, 48, 30, 22, 18, 12, 10, 8, 6, 5]
    for k, h in enumerate(heights):
        colour = LIMIT if k == 1 else BAR
        c.rect(156 + k * 15, 130 - h, 166 + k * 15, 130, colour)
    c.line(150, 130.5, 308, 130.5, 2, ms.DARK)
    c.line(150, 88, 308, 88, 2, LIMIT)


def tick(c):
    c.circle(32, 32, 28, ms.GREEN)
    c.line(18, 33, 28, 43, 6, ms.WHITE)
    c.line(28, 43, 46, 22, 6, ms.WHITE)


def cross(c):
    c.circle(32, 32, 28, ms.RED)
    c.line(21, 21, 43, 43, 6, ms.WHITE)
    c.line(43, 21, 21, 43, 6, ms.WHITE)


def summary_page(c):
    c.rect(6, 4, 72, 78, ms.WHITE, radius=2)
    for k in range(5):
        c.line(14, 14 + k * 7, 64 - (k % 2) * 14, 14 + k * 7, 2, ms.DARK)
    for k, h in enumerate([22, 14, 9, 6, 4, 3]):
        c.rect(16 + k * 8, 70 - h, 21 + k * 8, 70, LIMIT if k == 1 else BAR)
    c.line(12, 70.5, 66, 70.5, 1.2, ms.DARK)


def plugin_icon(c, ox):
    c.rect(ox + 2, 2, ox + 30, 30, ms.WHITE, radius=4)
    bars(c, ox, [18, 12, 8, 5, 3])
    limit_line(c, ox, 11)


def main():
    out = sys.argv[1]
    for sub in ('toolbar', 'misc'):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    ms.strip(os.path.join(out, 'toolbar', 'IEC61000-3-2ToobBar.png'), strip_painters())
    ms.picture(os.path.join(out, 'misc', 'Guide1.png'), 320, 160, guide)
    ms.picture(os.path.join(out, 'misc', 'AnalysisSuccess.png'), 64, 64, tick)
    ms.picture(os.path.join(out, 'misc', 'AnalysisFail.png'), 64, 64, cross)
    ms.picture(os.path.join(out, 'misc', 'SummayPreview.png'), 78, 82, summary_page)
    if '--icon' in sys.argv:
        ms.single(sys.argv[sys.argv.index('--icon') + 1], plugin_icon, 32)


if __name__ == '__main__':
    main()
