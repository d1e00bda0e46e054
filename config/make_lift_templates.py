#!/usr/bin/python3
"""Writes the lift energy-efficiency certificate's templates and draws the lift view's pictures.

Usage: make_lift_templates.py <program folder>
Writes, under the program folder:
- Config/IEC61000/LiftsEnergyEfficiency.dotx (colour) and LiftsEnergyEfficiencyRaw.dotx (black and
  white): the lift's data, its standby and travel demand with their classes, its usage category and
  yearly demand, each an empty bookmark in the right-hand cell of its row (Manufacturer, Location,
  LiftModel, LiftType, NominalLoad, NominalSpeed, OperatingDays, StandbyDemand, StandByType,
  TravelDemand, TravelType, UsageType, Time, YearDemand), and the bookmark "Image" where the overall
  class picture goes. The texts name no maker: the bookmarks say whose lift it is.
- skin/EnergyLevel/A.png ... G.png: the overall class pictures, a coloured arrow with its letter, green
  (A) to red (G), as energy labels show them.
- skin/misc/Liftgauge.png (what the view shows before the wizard is opened: a lift car in its shaft beside
  a class scale), skin/misc/radio_ck.png and radio_uck.png (the load table's 12 x 12 radio marks) and
  skin/toolbar/Liftgauge.png (the ribbon strip, ten 32 x 32 pictures by icon number: 0 the wizard, 1 start
  and 2 stop of the running test, 3 start and 4 stop of the standby test, 5 the analysis, 6 the trend
  chart, 7 the table, 8 spare, 9 the certificate export).
Standard library only; the pictures use skin/make_strips.py's canvas.
"""
import os
import sys

# The shared modules stand in the source tree: the build writes no bytecode there.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', 'skin'))
from dotx_package import BORDERS, bookmark, cell, document, paragraph, run, write  # noqa: E402
import make_strips as ms  # noqa: E402

ROWS = [
    ('生产商', 'Manufacturer'), ('公司地址', 'Location'), ('电梯型号', 'LiftModel'), ('电梯类型', 'LiftType'),
    ('额定载荷', 'NominalLoad'), ('额定速度', 'NominalSpeed'), ('年运行天数', 'OperatingDays'),
    ('待机输出需求', 'StandbyDemand'), ('待机能效等级', 'StandByType'), ('运行时特定能量需求', 'TravelDemand'),
    ('运行能效等级', 'TravelType'), ('使用类型', 'UsageType'), ('每年能量总需求', 'YearDemand'),
    ('评定日期', 'Time'),
]

# Class colours A (best) to G.
CLASS_COLOURS = [(0, 150, 64), (80, 184, 72), (190, 214, 48), (255, 237, 0), (251, 186, 0), (235, 105, 30),
                 (226, 0, 26)]


def table(colour):
    widths = [3600, 5400]
    out = []
    for text, name in ROWS:
        shade = 'DCEBF8' if colour else None
        cells = (cell(paragraph(run(text, 11, True), 'center', 0), widths[0], shade) +
                 cell(paragraph(bookmark(name), 'center', 0), widths[1]))
        out.append('<w:tr><w:trPr><w:trHeight w:val="420"/></w:trPr>%s</w:tr>' % cells)
    grid = ''.join('<w:gridCol w:w="%d"/>' % w for w in widths)
    return ('<w:tbl><w:tblPr><w:tblW w:w="%d" w:type="dxa"/><w:jc w:val="center"/>'
            '<w:tblBorders>%s</w:tblBorders></w:tblPr><w:tblGrid>%s</w:tblGrid>%s</w:tbl>'
            % (sum(widths), BORDERS, grid, ''.join(out)))


def certificate(colour):
    title = run('电梯能效等级证书', 22, True)
    if colour:
        title = title.replace('<w:b/>', '<w:b/><w:color w:val="00703C"/>')
    return [paragraph(title, 'center', 240),
            paragraph(run('依据 VDI 4707 评定', 12), 'center', 360),
            table(colour), paragraph(''),
            paragraph(run('总能效等级', 14, True), 'center', 120),
            paragraph(bookmark('Image'), 'center', 240)]


# --- pictures -----------------------------------------------------------------------------------------

# Letters as strokes in a 10 x 14 box (x, y from the top left).
LETTERS = {
    'A': [((0, 14), (5, 0)), ((5, 0), (10, 14)), ((2.2, 8.5), (7.8, 8.5))],
    'B': [((0, 0), (0, 14)), ((0, 0), (7, 0)), ((7, 0), (9, 2)), ((9, 2), (9, 5)), ((9, 5), (7, 7)),
          ((0, 7), (7, 7)), ((7, 7), (10, 9.5)), ((10, 9.5), (10, 12)), ((10, 12), (8, 14)), ((8, 14), (0, 14))],
    'C': [((10, 1.5), (8, 0)), ((8, 0), (3, 0)), ((3, 0), (0, 3)), ((0, 3), (0, 11)), ((0, 11), (3, 14)),
          ((3, 14), (8, 14)), ((8, 14), (10, 12.5))],
    'D': [((0, 0), (0, 14)), ((0, 0), (6, 0)), ((6, 0), (10, 4)), ((10, 4), (10, 10)), ((10, 10), (6, 14)),
          ((6, 14), (0, 14))],
    'E': [((0, 0), (0, 14)), ((0, 0), (10, 0)), ((0, 7), (8, 7)), ((0, 14), (10, 14))],
    'F': [((0, 0), (0, 14)), ((0, 0), (10, 0)), ((0, 7), (8, 7))],
    'G': [((10, 1.5), (8, 0)), ((8, 0), (3, 0)), ((3, 0), (0, 3)), ((0, 3), (0, 11)), ((0, 11), (3, 14)),
          ((3, 14), (8, 14)), ((8, 14), (10, 12)), ((10, 12), (10, 8)), ((10, 8), (5.5, 8))],
}


def letter(c, ch, ox, oy, scale, width, colour):
    for (xa, ya), (xb, yb) in LETTERS[ch]:
        c.line(ox + xa * scale, oy + ya * scale, ox + xb * scale, oy + yb * scale, width, colour)


def class_picture(index):
    colour = CLASS_COLOURS[index] + (255,)

    def paint(c):
        w, h = 120, 64
        tip = 30
        c.fill(lambda x, y: x <= w - tip and 4 <= y <= h - 4 or
               (w - tip < x <= w - 2 and abs(y - h / 2) <= (w - 2 - x) * (h / 2 - 4) / (tip - 2)),
               colour, (0, 0, w, h))
        letter(c, 'ABCDEFG'[index], 30, 13, 2.7, 5, ms.WHITE)
    return paint


def splash(c):
    # The shaft and the car.
    c.rect(40, 20, 150, 260, (214, 222, 232, 255), radius=3)
    c.rect(46, 26, 144, 254, (245, 247, 250, 255), radius=2)
    c.line(95, 26, 95, 100, 2, ms.GREY)
    c.rect(62, 100, 128, 190, ms.BLUE, radius=4)
    c.rect(70, 110, 93, 180, ms.SCREEN, radius=2)
    c.rect(97, 110, 120, 180, ms.SCREEN, radius=2)
    # The class scale.
    for k, colour in enumerate(CLASS_COLOURS):
        y = 40 + k * 30
        length = 70 + k * 18
        c.fill(lambda x, yy, y=y, length=length: (180 <= x <= 180 + length and y <= yy <= y + 22) or
               (180 + length < x <= 180 + length + 11 and abs(yy - y - 11) <= 180 + length + 11 - x),
               colour + (255,), (180, y, 180 + length + 12, y + 22))
        letter(c, 'ABCDEFG'[k], 186, y + 4, 1.0, 2.2, ms.WHITE)


def radio(checked):
    def paint(c):
        c.circle(6, 6, 5.5, (90, 110, 140, 255))
        c.circle(6, 6, 4.5, ms.WHITE)
        if checked:
            c.circle(6, 6, 2.6, (38, 110, 190, 255))
    return paint


def icon_wizard(c, ox):
    c.rect(ox + 5, 4, ox + 27, 28, ms.WHITE, radius=1.5)
    for k in range(3):
        c.circle(ox + 10, 10 + k * 6, 1.8, ms.BLUE)
        c.line(ox + 14, 10 + k * 6, ox + 24, 10 + k * 6, 1.5, ms.GREY)


def lift(c, ox, colour):
    c.rect(ox + 4, 4, ox + 20, 28, colour, radius=2)
    c.rect(ox + 7, 8, ox + 11.5, 24, ms.SCREEN)
    c.rect(ox + 12.5, 8, ox + 17, 24, ms.SCREEN)


def start_mark(c, ox):
    c.circle(ox + 24, 22, 7, ms.GREEN)
    c.fill(lambda x, y: x - ox >= 21.5 and abs(y - 22) <= (28 - (x - ox)) * 0.6, ms.WHITE,
           (ox + 21, 17, ox + 28, 27))


def stop_mark(c, ox):
    c.circle(ox + 24, 22, 7, ms.RED)
    c.rect(ox + 21, 19, ox + 27, 25, ms.WHITE)


def icon_run_start(c, ox):
    lift(c, ox, ms.BLUE)
    start_mark(c, ox)


def icon_run_stop(c, ox):
    lift(c, ox, ms.BLUE)
    stop_mark(c, ox)


def plug(c, ox):
    c.rect(ox + 5, 10, ox + 17, 22, ms.ORANGE, radius=2)
    c.line(ox + 8, 4, ox + 8, 10, 2, ms.GREY)
    c.line(ox + 14, 4, ox + 14, 10, 2, ms.GREY)
    c.line(ox + 11, 22, ox + 11, 29, 2.5, ms.DARK)


def icon_standby_start(c, ox):
    plug(c, ox)
    start_mark(c, ox)


def icon_standby_stop(c, ox):
    plug(c, ox)
    stop_mark(c, ox)


def icon_analysis(c, ox):
    c.rect(ox + 3, 6, ox + 29, 26, ms.SCREEN, radius=2)
    c.line(ox + 10, 6, ox + 10, 26, 1.2, ms.RED)
    c.line(ox + 22, 6, ox + 22, 26, 1.2, ms.RED)
    pts = [(4, 22), (10, 20), (16, 12), (22, 10), (28, 9)]
    for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
        c.line(ox + xa, ya, ox + xb, yb, 1.6, ms.GREEN)


def icon_trend(c, ox):
    c.rect(ox + 3, 6, ox + 29, 26, (20, 20, 20, 255), radius=2)
    pts = [(4, 22), (9, 16), (14, 18), (19, 11), (24, 13), (28, 8)]
    for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
        c.line(ox + xa, ya, ox + xb, yb, 1.6, ms.GREEN)


def icon_table(c, ox):
    c.rect(ox + 3, 5, ox + 29, 27, ms.WHITE, radius=1)
    c.rect(ox + 3, 5, ox + 29, 10, ms.BLUE)
    for k in range(1, 4):
        c.line(ox + 3, 10 + k * 4.3, ox + 29, 10 + k * 4.3, 0.8, ms.GREY)
    c.line(ox + 12, 10, ox + 12, 27, 0.8, ms.GREY)


def icon_spare(c, ox):
    pass


def icon_export(c, ox):
    c.rect(ox + 6, 3, ox + 24, 29, ms.WHITE, radius=1)
    for k, colour in enumerate(CLASS_COLOURS[:4]):
        c.rect(ox + 9, 7 + k * 4, ox + 14 + k * 2, 9.5 + k * 4, colour + (255,))
    c.line(ox + 18, 22, ox + 29, 22, 2.5, ms.BLUE)
    c.fill(lambda x, y: x - ox >= 25 and abs(y - 22) <= (31 - (x - ox)) * 0.8, ms.BLUE, (ox + 25, 17, ox + 31, 27))


def main():
    root = sys.argv[1]
    config = os.path.join(root, 'Config', 'IEC61000')
    write(os.path.join(config, 'LiftsEnergyEfficiency.dotx'), document(certificate(True)))
    write(os.path.join(config, 'LiftsEnergyEfficiencyRaw.dotx'), document(certificate(False)))
    skin = os.path.join(root, 'skin')
    for k in range(7):
        ms.picture(os.path.join(skin, 'EnergyLevel', 'ABCDEFG'[k] + '.png'), 120, 64, class_picture(k))
    ms.picture(os.path.join(skin, 'misc', 'Liftgauge.png'), 340, 280, splash)
    ms.picture(os.path.join(skin, 'misc', 'radio_ck.png'), 12, 12, radio(True))
    ms.picture(os.path.join(skin, 'misc', 'radio_uck.png'), 12, 12, radio(False))
    ms.strip(os.path.join(skin, 'toolbar', 'Liftgauge.png'),
             [icon_wizard, icon_run_start, icon_run_stop, icon_standby_start, icon_standby_stop, icon_analysis,
              icon_trend, icon_table, icon_spare, icon_export])


main()
