#!/usr/bin/python3
"""Draws the numeric report view's pictures and writes them as PNG files.

Usage: make_report_skin.py <output folder>
Writes toolbar/numeric.png, the ribbon strip of the report views' tabs (by icon number: 0 the
table, 1 the trend, 2 loading data, 3 clearing the trend, 4 to 7 spare, 8 highlighting abnormal frames,
9 abnormal frames only, 10 normal frames only, 11 the spreadsheet report, 12 the table analysis, 13 the
trend analysis, 14 the word-processor report; the portable-inverter view's own 15 back to the site list,
16 personnel, 17 sites, 18 synchronising site data, 19 a new inverter test, 20 the daily analysis report,
21 pictures in all), misc/TabulonTip.png, the picture the view shows while
no recording is loaded (a recording's files going into a table), and misc/controls.png, the check glyphs
of the report lists: five 12 x 12 pictures, 0 and 1 a cleared and a set option, 2 a cleared check box,
3 a ticked one, 4 a disabled one. Draws with make_strips.py's canvas.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_strips as ms  # noqa: E402

TABLE_LINE = (120, 150, 200, 255)
PALE = (236, 242, 250, 255)
YELLOW = (240, 200, 40, 255)


def table(c, ox, oy=0, rows=4, marked=None):
    c.rect(ox + 3, oy + 5, ox + 27, oy + 27, ms.WHITE, radius=1)
    c.rect(ox + 3, oy + 5, ox + 27, oy + 9, ms.BLUE, radius=1)
    step = 18 / rows
    for k in range(rows):
        y = oy + 9 + k * step
        if marked is not None and k == marked:
            c.rect(ox + 4, y + 0.5, ox + 26, y + step - 0.5, (250, 200, 200, 255))
        c.line(ox + 3, y + step, ox + 27, y + step, 0.8, TABLE_LINE)
    c.line(ox + 10, oy + 9, ox + 10, oy + 27, 0.8, TABLE_LINE)
    for x0, y0, x1, y1 in [(3, 5, 27, 5), (3, 27, 27, 27), (3, 5, 3, 27), (27, 5, 27, 27)]:
        c.line(ox + x0, oy + y0, ox + x1, oy + y1, 1.0, ms.DARK)


def trend(c, ox):
    c.rect(ox + 3, 5, ox + 27, 27, ms.WHITE, radius=1)
    c.line(ox + 5, 25, ox + 26, 25, 1.0, ms.DARK)
    c.line(ox + 5, 7, ox + 5, 25, 1.0, ms.DARK)
    points = [(6, 21), (10, 15), (14, 18), (18, 10), (22, 13), (25, 8)]
    for (xa, ya), (xb, yb) in zip(points, points[1:]):
        c.line(ox + xa, ya, ox + xb, yb, 1.6, ms.BLUE)


def play(c, ox):
    c.circle(ox + 23, 23, 7, ms.WHITE)
    c.circle(ox + 23, 23, 6, ms.GREEN)
    c.fill(lambda x, y: x >= ox + 21 and abs(y - 23) <= (x - ox - 21) * -0.75 + 3.5 and x <= ox + 26.5,
           ms.WHITE, (ox + 20, 18, ox + 28, 28))


def icon_table(c, ox):
    table(c, ox)


def icon_trend(c, ox):
    trend(c, ox)


def icon_load(c, ox):
    c.rect(ox + 3, 11, ox + 28, 27, ms.ORANGE, radius=2)
    c.rect(ox + 3, 8, ox + 13, 13, ms.ORANGE, radius=1)
    c.rect(ox + 5, 14, ox + 26, 25, YELLOW, radius=1)
    c.line(ox + 16, 2, ox + 16, 19, 3.0, ms.BLUE)
    c.fill(lambda x, y: abs(x - ox - 16) <= (22 - y) * 0.9 and y <= 22, ms.BLUE, (ox + 9, 14, ox + 23, 23))


def icon_clear(c, ox):
    trend(c, ox)
    c.line(ox + 9, 9, ox + 23, 23, 2.6, ms.RED)
    c.line(ox + 23, 9, ox + 9, 23, 2.6, ms.RED)


def icon_spare(c, ox):
    c.circle(ox + 16, 16, 3, ms.GREY)


def icon_highlight(c, ox):
    table(c, ox, marked=1)
    c.line(ox + 14, 15, ox + 24, 15, 1.4, ms.RED)


def icon_abnormal(c, ox):
    table(c, ox)
    c.circle(ox + 23, 23, 7, ms.WHITE)
    c.circle(ox + 23, 23, 6, ms.RED)
    c.line(ox + 23, 19, ox + 23, 24, 2.0, ms.WHITE)
    c.circle(ox + 23, 27, 1.1, ms.WHITE)


def icon_normal(c, ox):
    table(c, ox)
    c.circle(ox + 23, 23, 7, ms.WHITE)
    c.circle(ox + 23, 23, 6, ms.GREEN)
    c.line(ox + 20, 23, ox + 22.5, 26, 1.8, ms.WHITE)
    c.line(ox + 22.5, 26, ox + 26.5, 20, 1.8, ms.WHITE)


def sheet(c, ox, colour, letter_lines):
    c.rect(ox + 6, 3, ox + 26, 29, ms.WHITE, radius=1)
    for x0, y0, x1, y1 in [(6, 3, 26, 3), (6, 29, 26, 29), (6, 3, 6, 29), (26, 3, 26, 29)]:
        c.line(ox + x0, y0, ox + x1, y1, 1.0, ms.GREY)
    for k in range(5):
        c.line(ox + 14, 8 + 4 * k, ox + 24, 8 + 4 * k, 1.0, TABLE_LINE)
    c.rect(ox + 2, 9, ox + 14, 23, colour, radius=1.5)
    for xa, ya, xb, yb in letter_lines:
        c.line(ox + xa, ya, ox + xb, yb, 1.8, ms.WHITE)


def icon_excel(c, ox):
    sheet(c, ox, ms.GREEN, [(5, 12, 11, 20), (11, 12, 5, 20)])


def icon_word(c, ox):
    sheet(c, ox, ms.BLUE, [(4.5, 12, 6, 20), (6, 20, 8, 14), (8, 14, 10, 20), (10, 20, 11.5, 12)])


def icon_analyse_table(c, ox):
    table(c, ox)
    play(c, ox)


def icon_analyse_trend(c, ox):
    trend(c, ox)
    play(c, ox)


def icon_back(c, ox):
    c.line(ox + 9, 16, ox + 27, 16, 4.0, ms.BLUE)
    c.fill(lambda x, y: x >= ox + 3 and abs(y - 16) <= (x - ox - 3) * 0.9 and x <= ox + 13, ms.BLUE,
           (ox + 3, 6, ox + 14, 27))


def person(c, cx, top, colour):
    c.circle(cx, top + 5, 4.5, colour)
    c.fill(lambda x, y: (x - cx) ** 2 / 81 + (y - top - 20) ** 2 / 64 <= 1 and y <= top + 20, colour,
           (cx - 10, top + 11, cx + 10, top + 21))


def icon_people(c, ox):
    person(c, ox + 21, 5, ms.GREY)
    person(c, ox + 12, 8, ms.BLUE)


def icon_sites(c, ox):
    c.circle(ox + 16, 12, 8, ms.RED)
    c.fill(lambda x, y: y >= 14 and abs(x - ox - 16) <= (29 - y) * 0.5, ms.RED, (ox + 8, 14, ox + 24, 30))
    c.circle(ox + 16, 12, 3.2, ms.WHITE)


def icon_sync(c, ox):
    c.circle(ox + 16, 16, 11, ms.GREEN, ring=3)
    c.fill(lambda x, y: y >= 12 and y <= 19 and abs(x - ox - 27) <= (y - 12) * 0.8, ms.GREEN,
           (ox + 20, 11, ox + 32, 20))
    c.fill(lambda x, y: y >= 13 and y <= 20 and abs(x - ox - 5) <= (20 - y) * 0.8, ms.GREEN,
           (ox, 12, ox + 12, 21))


def icon_new_test(c, ox):
    c.rect(ox + 3, 6, ox + 23, 26, ms.WHITE, radius=2)
    for x0, y0, x1, y1 in [(3, 6, 23, 6), (3, 26, 23, 26), (3, 6, 3, 26), (23, 6, 23, 26)]:
        c.line(ox + x0, y0, ox + x1, y1, 1.2, ms.DARK)
    c.line(ox + 7, 18, ox + 10, 13, 1.4, ms.BLUE)
    c.line(ox + 10, 13, ox + 13, 18, 1.4, ms.BLUE)
    c.line(ox + 13, 18, ox + 16, 13, 1.4, ms.BLUE)
    c.line(ox + 16, 13, ox + 19, 18, 1.4, ms.BLUE)
    c.circle(ox + 24, 24, 6.5, ms.GREEN)
    c.line(ox + 24, 20, ox + 24, 28, 2.0, ms.WHITE)
    c.line(ox + 20, 24, ox + 28, 24, 2.0, ms.WHITE)


def icon_day_report(c, ox):
    sheet(c, ox, ms.ORANGE, [(5, 13, 11, 13), (5, 16, 11, 16), (5, 19, 11, 19)])
    c.line(ox + 15, 26, ox + 19, 22, 1.4, ms.RED)
    c.line(ox + 19, 22, ox + 24, 24, 1.4, ms.RED)


PAINTERS = [icon_table, icon_trend, icon_load, icon_clear, icon_spare, icon_spare, icon_spare, icon_spare,
            icon_highlight, icon_abnormal, icon_normal, icon_excel, icon_analyse_table, icon_analyse_trend,
            icon_word, icon_back, icon_people, icon_sites, icon_sync, icon_new_test, icon_day_report]


def tip(c):
    """Three record files on the left, an arrow, a frame table with one red row on the right."""
    c.rect(0, 0, 320, 160, PALE, radius=10)
    for k in range(3):
        x, y = 22 + k * 14, 34 + k * 12
        c.rect(x, y, x + 56, y + 76, ms.WHITE, radius=3)
        for x0, y0, x1, y1 in [(x, y, x + 56, y), (x, y + 76, x + 56, y + 76), (x, y, x, y + 76),
                               (x + 56, y, x + 56, y + 76)]:
            c.line(x0, y0, x1, y1, 1.4, ms.GREY)
        for j in range(5):
            c.line(x + 8, y + 14 + 11 * j, x + 48, y + 14 + 11 * j, 2.0, TABLE_LINE)
    c.line(124, 84, 168, 84, 7, ms.BLUE)
    c.fill(lambda x, y: x >= 164 and abs(y - 84) <= (184 - x) * 0.8, ms.BLUE, (163, 66, 185, 102))
    x0, y0, x1, y1 = 194, 30, 300, 134
    c.rect(x0, y0, x1, y1, ms.WHITE, radius=3)
    c.rect(x0, y0, x1, y0 + 14, ms.BLUE, radius=3)
    for j in range(6):
        y = y0 + 14 + j * 15
        if j == 2:
            c.rect(x0 + 1, y + 1, x1 - 1, y + 14, (250, 205, 205, 255))
        elif j % 2:
            c.rect(x0 + 1, y + 1, x1 - 1, y + 14, (227, 239, 255, 255))
        c.line(x0, y + 15, x1, y + 15, 1.0, TABLE_LINE)
    c.line(x0 + 26, y0 + 14, x0 + 26, y1, 1.0, TABLE_LINE)
    c.line(x0 + 10, y0 + 14 + 2 * 15 + 7.5, x0 + 18, y0 + 14 + 2 * 15 + 7.5, 3.0, ms.RED)
    for xa, ya, xb, yb in [(x0, y0, x1, y0), (x0, y1, x1, y1), (x0, y0, x0, y1), (x1, y0, x1, y1)]:
        c.line(xa, ya, xb, yb, 1.4, ms.DARK)


GLYPH = 12
BOX_EDGE = (28, 81, 128, 255)
BOX_FACE = (252, 252, 252, 255)
TICK = (33, 161, 33, 255)


def check_box(c, ox, ticked=False, disabled=False):
    edge = ms.GREY if disabled else BOX_EDGE
    c.rect(ox + 0.5, 0.5, ox + 11.5, 11.5, edge)
    c.rect(ox + 1.5, 1.5, ox + 10.5, 10.5, (222, 222, 222, 255) if disabled else BOX_FACE)
    if ticked:
        c.line(ox + 3, 6, ox + 5, 8.5, 1.6, TICK)
        c.line(ox + 5, 8.5, ox + 9.2, 3.2, 1.6, TICK)


def option(c, ox, on):
    c.circle(ox + 6, 6, 5.5, BOX_EDGE)
    c.circle(ox + 6, 6, 4.5, BOX_FACE)
    if on:
        c.circle(ox + 6, 6, 2.5, TICK)


def controls(path):
    c = ms.Canvas(GLYPH * 5, GLYPH)
    option(c, 0, False)
    option(c, GLYPH, True)
    check_box(c, GLYPH * 2)
    check_box(c, GLYPH * 3, ticked=True)
    check_box(c, GLYPH * 4, disabled=True)
    ms.write_png(path, c.pixels())


def main():
    out = sys.argv[1]
    controls(os.path.join(out, "misc", "controls.png"))
    ms.strip(os.path.join(out, "toolbar", "numeric.png"), PAINTERS)
    ms.picture(os.path.join(out, "misc", "TabulonTip.png"), 320, 160, tip)


if __name__ == "__main__":
    main()
