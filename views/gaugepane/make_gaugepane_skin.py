#!/usr/bin/python3
"""Draws the standby-power view's pictures into the skin folder given: the ribbon strip toolbar/IEC62301.png
(configure, start, stop, report; 32 pixels each) and the guide picture misc/Guide2.png shown while no pane
is open. Uses the skin's own drawing kit (skin/make_strips.py)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "skin"))
import make_strips as kit  # noqa: E402


def icon_configure(c, ox):
    kit.icon_settings(c, ox)


def icon_report(c, ox):
    """A sheet with a bar chart and a green tick."""
    c.rect(ox + 6, 3, ox + 26, 29, kit.WHITE, radius=2)
    c.rect(ox + 6, 3, ox + 26, 29, kit.GREY, radius=2)
    c.rect(ox + 7.5, 4.5, ox + 24.5, 27.5, kit.WHITE, radius=1.5)
    for i, h in enumerate((6, 11, 8, 14)):
        c.rect(ox + 10 + 3.5 * i, 24 - h, ox + 12.5 + 3.5 * i, 24, kit.BLUE)
    c.line(ox + 10, 8, ox + 13, 11, 1.6, kit.GREEN)
    c.line(ox + 13, 11, ox + 19, 5.5, 1.6, kit.GREEN)


def strip(path):
    painters = [icon_configure, kit.icon_start, kit.icon_stop, icon_report]
    c = kit.Canvas(kit.SIZE * len(painters), kit.SIZE)
    for i, paint in enumerate(painters):
        paint(c, kit.SIZE * i)
    kit.write_png(path, c.pixels())


def guide(path):
    """A plug with a small meter: the ribbon's 测试配置 comes first."""
    w, h = 240, 160
    c = kit.Canvas(w, h)
    c.rect(20, 30, 110, 130, (214, 222, 232, 255), radius=10)
    c.rect(34, 44, 96, 84, (200, 226, 250, 255), radius=4)
    c.line(40, 74, 55, 58, 3, kit.BLUE)
    c.line(55, 58, 70, 70, 3, kit.BLUE)
    c.line(70, 70, 90, 50, 3, kit.BLUE)
    c.circle(50, 108, 9, kit.GREY)
    c.circle(80, 108, 9, kit.GREY)
    c.line(110, 80, 150, 80, 5, kit.DARK)
    c.rect(150, 60, 196, 100, kit.DARK, radius=6)
    c.rect(196, 68, 216, 74, kit.GREY)
    c.rect(196, 86, 216, 92, kit.GREY)
    c.circle(173, 80, 8, kit.GREEN)
    kit.write_png(path, c.pixels())


def main():
    skin = sys.argv[1]
    strip(os.path.join(skin, "toolbar", "IEC62301.png"))
    guide(os.path.join(skin, "misc", "Guide2.png"))


if __name__ == "__main__":
    main()
