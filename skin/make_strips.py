#!/usr/bin/python3
"""Draws the program's ribbon picture strips (square icons side by side) and writes them as PNG files.

Usage: make_strips.py <output folder>
Writes toolbar/begin.png (new, delete, search), toolbar/dev.png (connect, two spare pictures,
disconnect), toolbar/orderkit.png (the SCPI console), toolbar/Settlekeeper.png (the one-key configuration tool) and toolbar/QW41QW44Numeric.png (the power-meter list
view: start, stop, storage settings) under the output folder; besides the strips, the single pictures:
icons/ (the 16x16 device-tree images: the instrument, a function group, the power-meter list view),
misc/PM4144Numeric_Reserved.png (what the list view shows where no pane covers it) and misc/local.png,
misc/device.png (the connecting dialog's computer and instrument, drawn opaque because the dialog lays
them over black; also the data import dialog's button icons), misc/background.png, misc/click.png and
misc/pass.png (the data import dialog's face and its buttons' pressed and hover veils), Property/button_hold.png and Property/button_normal.png (the QW750 panel's hold button:
held, a red face with a pause mark; running, a green face with a run mark), Property/check-n.png and
Property/checked-n.png (the power-meter window's check boxes, clear and ticked), Property/-n.png and
Property/+n.png (its section toggles, open and closed) and wiring/ (the wiring chooser's
five diagrams, each plain and selected: 1P2W, 1P3W, 3P3W, 3P4W, 3V3A, with "Sel" behind the selected
form's name). Pure Python (zlib), so
the build needs nothing but the interpreter; shapes are drawn four times larger and averaged down, which
gives smooth edges.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 32
SCALE = 4


class Canvas:
    def __init__(self, width, height):
        self.w = width * SCALE
        self.h = height * SCALE
        self.px = [[(0, 0, 0, 0)] * self.w for _ in range(self.h)]

    def _put(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = colour

    def fill(self, inside, colour, box):
        """Paints every subpixel of box (x0, y0, x1, y1 in icon pixels) for which inside(x, y) holds."""
        x0, y0, x1, y1 = (int(v * SCALE) for v in box)
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                if inside((x + 0.5) / SCALE, (y + 0.5) / SCALE):
                    self._put(x, y, colour)

    def rect(self, x0, y0, x1, y1, colour, radius=0.0):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            cx = min(max(x, x0 + radius), x1 - radius)
            cy = min(max(y, y0 + radius), y1 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 + 1e-9
        self.fill(inside, colour, (x0, y0, x1, y1))

    def circle(self, cx, cy, r, colour, ring=None):
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            return d <= r and (ring is None or d >= r - ring)
        self.fill(inside, colour, (cx - r, cy - r, cx + r, cy + r))

    def line(self, xa, ya, xb, yb, width, colour):
        def inside(x, y):
            dx, dy = xb - xa, yb - ya
            t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / (dx * dx + dy * dy)))
            return math.hypot(x - (xa + t * dx), y - (ya + t * dy)) <= width / 2
        m = width
        self.fill(inside, colour, (min(xa, xb) - m, min(ya, yb) - m, max(xa, xb) + m, max(ya, yb) + m))

    def pixels(self):
        """The picture at icon size: each pixel the average of its subpixels (premultiplied)."""
        out = []
        for y in range(self.h // SCALE):
            row = []
            for x in range(self.w // SCALE):
                r = g = b = a = 0
                for sy in range(SCALE):
                    for sx in range(SCALE):
                        pr, pg, pb, pa = self.px[y * SCALE + sy][x * SCALE + sx]
                        r += pr * pa
                        g += pg * pa
                        b += pb * pa
                        a += pa
                n = SCALE * SCALE
                if a == 0:
                    row.append((0, 0, 0, 0))
                else:
                    row.append((r // a, g // a, b // a, a // n))
            out.append(row)
        return out


def write_png(path, rows):
    height = len(rows)
    width = len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "wb") as out:
        out.write(png)
    os.replace(path + ".tmp", path)


BLUE = (38, 110, 190, 255)
DARK = (52, 64, 80, 255)
SCREEN = (200, 226, 250, 255)
GREEN = (40, 160, 70, 255)
RED = (210, 50, 45, 255)
WHITE = (255, 255, 255, 255)
GREY = (120, 128, 140, 255)
ORANGE = (230, 140, 30, 255)


def instrument(c, ox):
    """An analyser front: a case with a screen and two knobs."""
    c.rect(ox + 2, 6, ox + 26, 24, DARK, radius=2)
    c.rect(ox + 4, 8, ox + 17, 20, SCREEN, radius=1)
    c.line(ox + 5, 16, ox + 8, 12, 1.2, BLUE)
    c.line(ox + 8, 12, ox + 11, 17, 1.2, BLUE)
    c.line(ox + 11, 17, ox + 16, 10, 1.2, BLUE)
    c.circle(ox + 22, 11, 2.2, GREY)
    c.circle(ox + 22, 18, 2.2, GREY)


def badge(c, ox, colour):
    c.circle(ox + 24, 24, 7, WHITE)
    c.circle(ox + 24, 24, 6, colour)


def icon_new(c, ox):
    instrument(c, ox)
    badge(c, ox, GREEN)
    c.line(ox + 24, 20.5, ox + 24, 27.5, 2, WHITE)
    c.line(ox + 20.5, 24, ox + 27.5, 24, 2, WHITE)


def icon_delete(c, ox):
    instrument(c, ox)
    badge(c, ox, RED)
    c.line(ox + 21.5, 21.5, ox + 26.5, 26.5, 2, WHITE)
    c.line(ox + 26.5, 21.5, ox + 21.5, 26.5, 2, WHITE)


def icon_search(c, ox):
    c.circle(ox + 13, 13, 9, BLUE, ring=3)
    c.circle(ox + 13, 13, 6, SCREEN)
    c.line(ox + 19.5, 19.5, ox + 28, 28, 4.5, DARK)


def plug(c, ox, colour):
    c.rect(ox + 4, 12, ox + 13, 20, colour, radius=2)
    c.line(ox + 13, 14, ox + 17, 14, 1.8, GREY)
    c.line(ox + 13, 18, ox + 17, 18, 1.8, GREY)
    c.rect(ox + 19, 12, ox + 28, 20, colour, radius=2)
    c.line(ox + 1, 16, ox + 4, 16, 2.5, DARK)
    c.line(ox + 28, 16, ox + 31, 16, 2.5, DARK)


def icon_connect(c, ox):
    plug(c, ox, GREEN)
    c.line(ox + 16, 8, ox + 16, 4, 1.5, GREEN)
    c.line(ox + 16, 24, ox + 16, 28, 1.5, GREEN)


def icon_settings(c, ox):
    for k in range(8):
        a = k * math.pi / 4
        c.line(ox + 16 + 7 * math.cos(a), 16 + 7 * math.sin(a), ox + 16 + 12 * math.cos(a),
               16 + 12 * math.sin(a), 4, GREY)
    c.circle(ox + 16, 16, 9, GREY)
    c.circle(ox + 16, 16, 4, WHITE)


def icon_read(c, ox):
    instrument(c, ox)
    c.circle(ox + 24, 24, 6, ORANGE)


def icon_disconnect(c, ox):
    c.rect(ox + 3, 12, ox + 12, 20, RED, radius=2)
    c.rect(ox + 20, 12, ox + 29, 20, RED, radius=2)
    c.line(ox + 14, 8, ox + 18, 24, 2, DARK)


def icon_console(c, ox):
    c.rect(ox + 2, 4, ox + 30, 28, DARK, radius=3)
    c.rect(ox + 4, 9, ox + 28, 26, (20, 26, 34, 255), radius=1)
    c.circle(ox + 6, 6.5, 1.1, RED)
    c.circle(ox + 9.5, 6.5, 1.1, ORANGE)
    c.circle(ox + 13, 6.5, 1.1, GREEN)
    c.line(ox + 8, 13, ox + 13, 17, 2, (120, 230, 120, 255))
    c.line(ox + 13, 17, ox + 8, 21, 2, (120, 230, 120, 255))
    c.line(ox + 15, 22, ox + 23, 22, 2, WHITE)


def icon_config_file(c, ox):
    """A document with three setting sliders and the arrows of going to and from the instrument."""
    c.rect(ox + 5, 2, ox + 24, 29, WHITE, radius=2)
    c.rect(ox + 6, 3, ox + 23, 28, (235, 240, 246, 255), radius=1.5)
    for row, knob in ((9, 12), (15, 19), (21, 10)):
        c.line(ox + 8, row, ox + 21, row, 1.4, GREY)
        c.circle(ox + knob, row, 2.2, BLUE)
    c.line(ox + 24, 11, ox + 30, 11, 2, GREEN)
    c.line(ox + 30, 11, ox + 27, 8, 2, GREEN)
    c.line(ox + 30, 22, ox + 24, 22, 2, ORANGE)
    c.line(ox + 24, 22, ox + 27, 25, 2, ORANGE)


def icon_start(c, ox):
    c.circle(ox + 16, 16, 13, GREEN)
    c.fill(lambda x, y: x >= ox + 12 and abs(y - 16) <= (ox + 24 - x) * 0.6, WHITE, (ox + 11, 8, ox + 25, 24))


def icon_stop(c, ox):
    c.circle(ox + 16, 16, 13, RED)
    c.rect(ox + 10.5, 10.5, ox + 21.5, 21.5, WHITE, radius=1.5)


def icon_store_settings(c, ox):
    """A floppy disk with the settings gear over its corner."""
    c.rect(ox + 2, 2, ox + 24, 24, BLUE, radius=2.5)
    c.rect(ox + 7, 2, ox + 19, 9, SCREEN, radius=0.5)
    c.rect(ox + 15, 3.5, ox + 17.5, 7.5, DARK)
    c.rect(ox + 5.5, 13, ox + 20.5, 24, WHITE, radius=1)
    c.line(ox + 8, 17, ox + 18, 17, 1.2, GREY)
    c.line(ox + 8, 20.5, ox + 18, 20.5, 1.2, GREY)
    c.circle(ox + 23.5, 23.5, 8.5, WHITE)
    for k in range(8):
        a = k * math.pi / 4
        c.line(ox + 23.5 + 4 * math.cos(a), 23.5 + 4 * math.sin(a), ox + 23.5 + 7.2 * math.cos(a),
               23.5 + 7.2 * math.sin(a), 2.6, GREY)
    c.circle(ox + 23.5, 23.5, 5.5, GREY)
    c.circle(ox + 23.5, 23.5, 2.4, WHITE)


def meter(c, ox, oy, s):
    """A power meter's front at scale s (1 fills 32 pixels): a case, a display of three value rows, keys."""
    def p(v):
        return v * s

    c.rect(ox + p(2), oy + p(5), ox + p(30), oy + p(27), DARK, radius=p(2.5))
    c.rect(ox + p(4.5), oy + p(7.5), ox + p(21), oy + p(24.5), SCREEN, radius=p(1))
    for row in range(3):
        y = oy + p(11 + 5 * row)
        c.line(ox + p(7), y, ox + p(18.5), y, p(2.2), BLUE)
    for row in range(3):
        c.rect(ox + p(23.5), oy + p(8.5 + 5.5 * row), ox + p(27.5), oy + p(11.5 + 5.5 * row), GREY, radius=p(0.8))


def tree_device(c, ox):
    meter(c, ox, 0, 1)


def tree_group(c, ox):
    """A folder holding a small chart: a group of views."""
    c.rect(ox + 2, 5, ox + 14, 12, ORANGE, radius=2)
    c.rect(ox + 2, 8, ox + 30, 27, ORANGE, radius=2.5)
    c.rect(ox + 2, 11, ox + 30, 27, (245, 180, 70, 255), radius=2.5)
    c.line(ox + 8, 23, ox + 13, 17, 2, WHITE)
    c.line(ox + 13, 17, ox + 17, 20, 2, WHITE)
    c.line(ox + 17, 20, ox + 24, 14, 2, WHITE)


def tree_value_list(c, ox):
    """A table of values: the numeric list view."""
    c.rect(ox + 3, 3, ox + 29, 29, BLUE, radius=2.5)
    c.rect(ox + 5, 9, ox + 27, 27, WHITE, radius=1)
    for row in range(3):
        y = 12.5 + 5 * row
        c.line(ox + 7.5, y, ox + 12, y, 2, GREY)
        c.line(ox + 15, y, ox + 24.5, y, 2, BLUE)


def reserved(path):
    """The list view's empty area: a faint display and a table beside it, on the window's own ground."""
    w, h = 400, 300
    c = Canvas(w, h)
    c.rect(60, 90, 180, 210, (214, 222, 232, 255), radius=10)
    for row in range(3):
        y = 120 + 30 * row
        c.line(80, y, 160, y, 10, (190, 202, 216, 255))
    c.rect(210, 90, 340, 210, (214, 222, 232, 255), radius=10)
    for row in range(4):
        y = 110 + 27 * row
        c.line(228, y, 260, y, 8, (190, 202, 216, 255))
        c.line(276, y, 322, y, 8, (190, 202, 216, 255))
    write_png(path, c.pixels())


def computer(c):
    """This computer, on a pale ground filling the whole 48 pixels (the dialog puts it on black)."""
    c.rect(0, 0, 48, 48, (236, 240, 245, 255))
    c.rect(6, 8, 42, 33, DARK, radius=2.5)
    c.rect(9, 11, 39, 30, SCREEN, radius=1)
    c.line(12, 25, 18, 18, 1.8, BLUE)
    c.line(18, 18, 23, 23, 1.8, BLUE)
    c.line(23, 23, 35, 14, 1.8, BLUE)
    c.rect(21, 33, 27, 38, GREY)
    c.rect(14, 38, 34, 41, DARK, radius=1.5)


def instrument_tile(c):
    c.rect(0, 0, 48, 48, (236, 240, 245, 255))
    meter(c, 0, 0, 1.5)


def guide_analyser(c):
    """The left half of a test view's 320 x 160 guide picture: its background, the analyser and the arrow
    from it to what the view shows (drawn right of x = 150 by the view's own painter)."""
    c.rect(0, 0, 320, 160, (246, 249, 253, 255))
    c.rect(16, 50, 96, 110, DARK, radius=4)
    c.rect(22, 56, 90, 90, SCREEN, radius=2)
    for k in range(4):
        c.circle(30 + k * 16, 100, 3, WHITE)
    c.line(104, 80, 140, 80, 4, BLUE)
    c.line(132, 72, 140, 80, 4, BLUE)
    c.line(132, 88, 140, 80, 4, BLUE)


def picture(path, width, height, paint):
    c = Canvas(width, height)
    paint(c)
    write_png(path, c.pixels())


def single(path, painter, size):
    """One icon drawn on the 32-pixel grid and made size pixels wide."""
    c = Canvas(SIZE, SIZE)
    painter(c, 0)
    rows = c.pixels()
    step = SIZE // size
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            block = [rows[y * step + j][x * step + i] for j in range(step) for i in range(step)]
            a = sum(p[3] for p in block)
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(sum(p[k] * p[3] for p in block) // a for k in range(3)) + (a // len(block),))
        out.append(row)
    write_png(path, out)


def strip(path, painters):
    c = Canvas(SIZE * len(painters), SIZE)
    for k, paint in enumerate(painters):
        paint(c, k * SIZE)
    write_png(path, c.pixels())


def hold_button(held):
    def paint(c):
        face = RED if held else GREEN
        c.rect(1, 1, 91, 35, DARK, radius=6)
        c.rect(3, 3, 89, 33, face, radius=5)
        if held:
            c.rect(38, 10, 43, 26, WHITE, radius=1)
            c.rect(49, 10, 54, 26, WHITE, radius=1)
        else:
            def inside(x, y):
                return 40 <= x <= 56 and abs(y - 18) <= (56 - x) * 0.5
            c.fill(inside, WHITE, (40, 9, 56, 27))
    return paint


def check_box(checked):
    """The power-meter window's check boxes: a white box in a dark frame, ticked when checked."""
    def paint(c):
        c.rect(1, 1, 15, 15, DARK, radius=2)
        c.rect(2.5, 2.5, 13.5, 13.5, WHITE, radius=1.5)
        if checked:
            c.line(4.5, 8.5, 7, 11, 2.0, GREEN)
            c.line(7, 11, 12, 4.5, 2.0, GREEN)
    return paint


def section_toggle(expanded):
    """The power-meter window's section toggles: a framed minus when the section is open, a plus when
    it is closed."""
    def paint(c):
        c.rect(2, 2, 14, 14, DARK, radius=2)
        c.rect(3.2, 3.2, 12.8, 12.8, WHITE, radius=1.5)
        c.line(5, 8, 11, 8, 1.6, DARK)
        if not expanded:
            c.line(8, 5, 8, 11, 1.6, DARK)
    return paint


# The wiring diagrams: the sources on the left (a circle for each phase or voltage), the wires across to
# the load on the right, a meter mark on each wire that carries a measured current.
WIRINGS = {
    # name: (sources as (x, y), wire heights, the heights of the wires with a current meter)
    "1P2W": ([(30, 55)], [35, 75], [35]),
    "1P3W": ([(30, 38), (30, 72)], [22, 55, 88], [22, 88]),
    "3P3W": ([(26, 30), (42, 55), (26, 80)], [22, 55, 88], [22, 88]),
    "3P4W": ([(26, 30), (42, 55), (26, 80)], [18, 44, 70, 96], [18, 44, 70]),
    "3V3A": ([(26, 30), (42, 55), (26, 80)], [22, 55, 88], [22, 55, 88]),
}


def wiring_diagram(name, selected):
    sources, wires, meters = WIRINGS[name]
    ground = (60, 90, 140, 255) if selected else (44, 48, 56, 255)
    frame = ORANGE if selected else GREY
    wire = WHITE if selected else (190, 196, 206, 255)
    mark = ORANGE if selected else (150, 200, 250, 255)

    def paint(c):
        c.rect(1, 1, 139, 110, frame, radius=6)
        c.rect(4, 4, 136, 107, ground, radius=5)
        c.rect(104, 12, 128, 99, wire, radius=3)
        c.rect(107, 15, 125, 96, ground, radius=2)
        for y in wires:
            c.line(14, y, 104, y, 2.0, wire)
        for x, y in sources:
            c.circle(x, y, 9, wire, ring=2.0)
            c.line(x - 5, y, x - 2, y - 4, 1.4, wire)
            c.line(x - 2, y - 4, x + 2, y + 4, 1.4, wire)
            c.line(x + 2, y + 4, x + 5, y, 1.4, wire)
        for y in meters:
            c.circle(78, y, 6, mark)
    return paint


def import_background(c):
    """The data import dialog's face (352 x 172): a pale panel in a blue frame."""
    c.rect(0, 0, 352, 172, (70, 120, 190, 255))
    c.rect(2, 2, 350, 170, (236, 243, 252, 255), radius=3)
    c.rect(2, 2, 350, 20, (205, 222, 244, 255), radius=3)


def import_state(colour):
    """A button's pressed or hover veil (130 x 100), laid over its backdrop."""
    def paint(c):
        c.rect(0, 0, 130, 100, colour, radius=6)
    return paint


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    strip(os.path.join(out, "toolbar", "begin.png"), [icon_new, icon_delete, icon_search])
    strip(os.path.join(out, "toolbar", "dev.png"), [icon_connect, icon_settings, icon_read, icon_disconnect])
    strip(os.path.join(out, "toolbar", "orderkit.png"), [icon_console])
    strip(os.path.join(out, "toolbar", "Settlekeeper.png"), [icon_config_file])
    strip(os.path.join(out, "toolbar", "QW41QW44Numeric.png"), [icon_start, icon_stop, icon_store_settings])
    single(os.path.join(out, "icons", "device.png"), tree_device, 16)
    single(os.path.join(out, "icons", "group.png"), tree_group, 16)
    single(os.path.join(out, "icons", "PMValuelist.png"), tree_value_list, 16)
    reserved(os.path.join(out, "misc", "PM4144Numeric_Reserved.png"))
    picture(os.path.join(out, "misc", "local.png"), 48, 48, computer)
    picture(os.path.join(out, "misc", "device.png"), 48, 48, instrument_tile)
    picture(os.path.join(out, "misc", "background.png"), 352, 172, import_background)
    picture(os.path.join(out, "misc", "click.png"), 130, 100, import_state((40, 90, 170, 110)))
    picture(os.path.join(out, "misc", "pass.png"), 130, 100, import_state((120, 170, 235, 80)))
    picture(os.path.join(out, "Property", "button_hold.png"), 92, 36, hold_button(True))
    picture(os.path.join(out, "Property", "button_normal.png"), 92, 36, hold_button(False))
    picture(os.path.join(out, "Property", "check-n.png"), 16, 16, check_box(False))
    picture(os.path.join(out, "Property", "checked-n.png"), 16, 16, check_box(True))
    picture(os.path.join(out, "Property", "-n.png"), 16, 16, section_toggle(True))
    picture(os.path.join(out, "Property", "+n.png"), 16, 16, section_toggle(False))
    for name in WIRINGS:
        picture(os.path.join(out, "wiring", name + ".png"), 140, 111, wiring_diagram(name, False))
        picture(os.path.join(out, "wiring", name + "Sel.png"), 140, 111, wiring_diagram(name, True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
