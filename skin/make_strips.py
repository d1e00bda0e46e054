#!/usr/bin/python3
"""Draws the program's ribbon picture strips (square icons side by side) and writes them as PNG files.

Usage: make_strips.py <output folder>
Writes toolbar/begin.png (new, delete, search), toolbar/dev.png (connect, two spare pictures,
disconnect) and toolbar/orderkit.png (the SCPI console) under the output folder. Pure Python (zlib), so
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


def strip(path, painters):
    c = Canvas(SIZE * len(painters), SIZE)
    for k, paint in enumerate(painters):
        paint(c, k * SIZE)
    write_png(path, c.pixels())


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    strip(os.path.join(out, "toolbar", "begin.png"), [icon_new, icon_delete, icon_search])
    strip(os.path.join(out, "toolbar", "dev.png"), [icon_connect, icon_settings, icon_read, icon_disconnect])
    strip(os.path.join(out, "toolbar", "orderkit.png"), [icon_console])
    return 0


if __name__ == "__main__":
    sys.exit(main())
