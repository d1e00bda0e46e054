#!/usr/bin/python3
"""Draws the pictures of the terminal displays' widget set and writes them under <output folder>.

Usage: make_terminal_skin.py <output folder>
Writes, each key picture in its normal, pressed ("-p") and selected ("-x") form where the widgets want three:
- mini_btn/l-keybg1 .. l-keybg8: the mini keyboard's keys (1 digits, 2 the short step keys, 3 the long step
  keys, 4 All and Enter, 5 backspace, 6 Copy, Paste, sign and point, 7 caret left, 8 caret right), each at
  the size of its widest key so that the keyboard stretches them least; minikeyboard.png, its background;
- Btnup.png, Btndown.png, BtnSel.png: the skinned push button;
- pageup-n/-p.png, pagedown-n/-p.png: the page buttons;
- singlesl.png, singlesl-s.png (radio), doublesl.png, doublesl-s.png (check box);
- combo_btn.bmp, combo_btn_dis.bmp: the 100 x 100 tiles whose top left corner is the combo box's button.
The terminal displays of later screens add theirs here. Pure Python (zlib); each pixel is sampled four by
four, which gives smooth edges without the cost of a full supersampled canvas.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_strips import write_png  # noqa: E402

KEY_H = 56
SUB = 4


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def rounded(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def picture(width, height, shade, sub=SUB):
    """shade(x, y) gives the colour at a point (or None, transparent); every pixel averages sub x sub samples."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0, 0, 0, 0]
            for sy in range(sub):
                for sx in range(sub):
                    c = shade(px + (sx + 0.5) / sub, py + (sy + 0.5) / sub)
                    if c is not None:
                        a = c[3]
                        acc[0] += c[0] * a
                        acc[1] += c[1] * a
                        acc[2] += c[2] * a
                        acc[3] += a
            n = sub * sub
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], acc[3] // n))
        rows.append(row)
    return rows


def key_face(width, height, top, bottom, rim, glyph=None, glyph_colour=(255, 255, 255, 255)):
    """A rounded key: a vertical gradient from top to bottom inside a 2 px rim, and an optional glyph."""
    def shade(x, y):
        if not rounded(x, y, 0, 0, width, height, 8):
            return None
        if glyph is not None and glyph(x, y):
            return glyph_colour
        if not rounded(x, y, 2, 2, width - 2, height - 2, 6):
            return rim
        return mix(top, bottom, y / height)
    return picture(width, height, shade)


def arrow_glyph(width, height, direction):
    """A caret arrow pointing left (-1) or right (+1), centred."""
    cx, cy = width / 2, height / 2

    def inside(x, y):
        dx = (x - cx) * direction
        return -10 <= dx <= 10 and abs(y - cy) <= (10 - dx) * 0.9 and (dx >= -2 or abs(y - cy) <= 3)
    return inside


def backspace_glyph(width, height):
    cx, cy = width / 2, height / 2

    def inside(x, y):
        dx, dy = x - cx, y - cy
        # the key outline: a pentagon pointing left, drawn as a 2 px ring, with a cross inside
        body = -12 <= dx <= 16 and abs(dy) <= 11 and (dx >= -4 or abs(dy) <= (dx + 12) * 11 / 8)
        inner = -9 <= dx <= 14 and abs(dy) <= 9 and (dx >= -2 or abs(dy) <= (dx + 9) * 9 / 7)
        cross = (abs(abs(dx - 4) - abs(dy)) <= 1.2) and abs(dy) <= 5
        return (body and not inner) or cross
    return inside


# Kind: (file stem, width, normal top, normal bottom); pressed keys are darker, selected ones blue.
KEYS = {
    1: ("l-keybg1", 68, (228, 232, 238, 255), (188, 196, 208, 255), None),
    2: ("l-keybg2", 80, (200, 210, 224, 255), (160, 172, 190, 255), None),
    3: ("l-keybg3", 170, (200, 210, 224, 255), (160, 172, 190, 255), None),
    4: ("l-keybg4", 146, (74, 128, 196, 255), (40, 88, 152, 255), None),
    5: ("l-keybg5", 146, (200, 210, 224, 255), (160, 172, 190, 255), "backspace"),
    6: ("l-keybg6", 80, (96, 104, 116, 255), (62, 68, 78, 255), None),
    7: ("l-keybg7", 68, (200, 210, 224, 255), (160, 172, 190, 255), "left"),
    8: ("l-keybg8", 68, (200, 210, 224, 255), (160, 172, 190, 255), "right"),
}
RIM = (154, 160, 171, 255)
PRESSED_RIM = (86, 112, 154, 255)
SELECTED_RIM = (62, 112, 181, 255)
DARK_GLYPH = (40, 44, 52, 255)


def darker(c, f):
    return (int(c[0] * f), int(c[1] * f), int(c[2] * f), c[3])


def keys(out):
    for stem, width, top, bottom, glyph_name in KEYS.values():
        glyph = None
        if glyph_name == "left":
            glyph = arrow_glyph(width, KEY_H, -1)
        elif glyph_name == "right":
            glyph = arrow_glyph(width, KEY_H, 1)
        elif glyph_name == "backspace":
            glyph = backspace_glyph(width, KEY_H)
        path = os.path.join(out, "mini_btn", stem)
        write_png(path + ".png", key_face(width, KEY_H, top, bottom, RIM, glyph, DARK_GLYPH))
        write_png(path + "-p.png", key_face(width, KEY_H, darker(bottom, 0.7), darker(top, 0.7), PRESSED_RIM,
                                            glyph, (255, 255, 255, 255)))
        write_png(path + "-x.png", key_face(width, KEY_H, (120, 164, 222, 255), (62, 112, 181, 255),
                                            SELECTED_RIM, glyph, (255, 255, 255, 255)))


def keyboard_background(out):
    def shade(x, y):
        return mix((58, 64, 72, 255), (30, 33, 38, 255), y / 352)
    write_png(os.path.join(out, "minikeyboard.png"), picture(502, 352, shade, 1))  # a plain gradient: one sample is enough


def buttons(out):
    write_png(os.path.join(out, "Btnup.png"), key_face(96, 36, (228, 232, 238, 255), (188, 196, 208, 255), RIM))
    write_png(os.path.join(out, "Btndown.png"),
              key_face(96, 36, (86, 112, 154, 255), (60, 84, 124, 255), PRESSED_RIM))
    write_png(os.path.join(out, "BtnSel.png"),
              key_face(96, 36, (120, 164, 222, 255), (62, 112, 181, 255), SELECTED_RIM))


def page_buttons(out):
    for name, up in (("pageup", True), ("pagedown", False)):
        for suffix, face in (("-n", (36, 100, 151, 255)), ("-p", (62, 112, 181, 255))):
            def shade(x, y, face=face, up=up):
                dy = (24 - y) if not up else (y - 24)
                if abs(x - 24) <= 9 and -6 <= dy <= 6 and abs(x - 24) <= (dy + 6) * 0.75:
                    return (204, 225, 244, 255)
                if x < 3 or y < 3 or x > 45 or y > 45:
                    return (204, 225, 244, 255)
                return face
            write_png(os.path.join(out, name + suffix + ".png"), picture(48, 48, shade))


def marks(out):
    ring = (190, 191, 192, 255)
    dot = (255, 191, 0, 255)

    def radio(checked):
        def shade(x, y):
            d = math.hypot(x - 11, y - 11)
            if d <= 10 and d >= 8.2:
                return ring
            if checked and d <= 5:
                return dot
            return None
        return picture(22, 22, shade)

    def check(checked):
        def shade(x, y):
            if 1 <= x <= 21 and 1 <= y <= 21 and not (3 <= x <= 19 and 3 <= y <= 19):
                return ring
            if checked:
                # a tick: two strokes
                if abs((y - 12) - (x - 5)) <= 1.6 and 5 <= x <= 9:
                    return dot
                if abs((y - 16) + (x - 9)) <= 1.6 and 9 <= x <= 18:
                    return dot
            return None
        return picture(22, 22, shade)

    write_png(os.path.join(out, "singlesl.png"), radio(False))
    write_png(os.path.join(out, "singlesl-s.png"), radio(True))
    write_png(os.path.join(out, "doublesl.png"), check(False))
    write_png(os.path.join(out, "doublesl-s.png"), check(True))


def write_bmp(path, width, height, shade):
    """A 24-bit bottom-up BMP."""
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = shade(x, y)
            row += bytes((b, g, r))
        row += b"\x00" * (stride - width * 3)
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "wb") as f:
        f.write(header + info + data)
    os.replace(path + ".tmp", path)


def combo_tiles(out):
    # The face the combo copies from the tile's origin is 28 x (height - 4): a down triangle in its middle.
    def tile(face, arrow):
        def shade(x, y):
            if abs(x - 14) <= 6 and 7 <= y <= 13 and abs(x - 14) <= (13 - y):
                return arrow
            return face
        return shade
    write_bmp(os.path.join(out, "combo_btn.bmp"), 100, 100, tile((86, 112, 154), (255, 255, 255)))
    write_bmp(os.path.join(out, "combo_btn_dis.bmp"), 100, 100, tile((142, 142, 142), (98, 98, 98)))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    keys(out)
    keyboard_background(out)
    buttons(out)
    page_buttons(out)
    marks(out)
    combo_tiles(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
