#!/usr/bin/python3
"""Draws the instrument front panel that Farglass shows and writes its layout files.

Usage: make_panel.py <program folder>
Writes into the program folder windowlayout.xml (the logon and modify dialogs), QW760layout.xml and its
small_ form (the panel for screens up to 1240 x 826), and under panel/ the pictures they name: the panel
with magenta outside its shape, keys of four frames (normal, pressed, hover, disabled) with lit forms, a
two-frame LED, a 12-frame knob, the second panel, and the logon and modify windows. Pure Python (zlib),
so the build needs nothing but the interpreter.
"""
import math
import os
import struct
import sys
import zlib

MAGENTA = (255, 0, 255, 255)
NONE = (0, 0, 0, 0)


class Canvas:
    def __init__(self, w, h, colour=NONE):
        self.w, self.h = w, h
        self.px = [list(colour) * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            row = self.px[y]
            a = c[3] / 255.0
            if a >= 1.0:
                row[4 * x:4 * x + 4] = c
            elif a > 0:
                old = row[4 * x:4 * x + 4]
                out_a = a + old[3] / 255.0 * (1 - a)
                mix = [int(c[i] * a + old[i] * (1 - a)) for i in range(3)]
                row[4 * x:4 * x + 4] = mix + [int(out_a * 255)]

    def rect(self, x0, y0, x1, y1, c, radius=0):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                if radius:
                    cx = min(max(x + 0.5, x0 + radius), x1 - radius)
                    cy = min(max(y + 0.5, y0 + radius), y1 - radius)
                    if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 > radius * radius:
                        continue
                self.put(x, y, c)

    def circle(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def vgradient(self, x0, y0, x1, y1, top, bottom, radius=0):
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
            self.rect(x0, y, x1, y + 1, c)
        if radius:
            # the corners outside the radius go back to magenta
            for y in range(y0, y1):
                for x in range(x0, x1):
                    cx = min(max(x + 0.5, x0 + radius), x1 - radius)
                    cy = min(max(y + 0.5, y0 + radius), y1 - radius)
                    if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 > radius * radius:
                        self.px[y][4 * x:4 * x + 4] = list(MAGENTA)

    def paste(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                c = other.px[y][4 * x:4 * x + 4]
                if c[3]:
                    self.put(ox + x, oy + y, c)

    def png(self, path):
        raw = b"".join(b"\0" + bytes(row) for row in self.px)
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)


# A 5 x 7 pixel face for the few words the windows carry.
GLYPHS = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "C": "01110 10001 10000 10000 10000 10001 01110",
    "D": "11110 10001 10001 10001 10001 10001 11110", "E": "11111 10000 10000 11110 10000 10000 11111",
    "F": "11111 10000 10000 11110 10000 10000 10000", "G": "01110 10001 10000 10111 10001 10001 01111",
    "H": "10001 10001 10001 11111 10001 10001 10001", "I": "01110 00100 00100 00100 00100 00100 01110",
    "L": "10000 10000 10000 10000 10000 10000 11111", "M": "10001 11011 10101 10101 10001 10001 10001",
    "N": "10001 11001 10101 10011 10001 10001 10001", "O": "01110 10001 10001 10001 10001 10001 01110",
    "P": "11110 10001 10001 11110 10000 10000 10000", "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110", "U": "10001 10001 10001 10001 10001 10001 01110",
    "W": "10001 10001 10001 10101 10101 10101 01010", " ": "00000 00000 00000 00000 00000 00000 00000",
}


def text_width(text, scale):
    return len(text) * 6 * scale - scale


def write_text(canvas, x, y, words, scale, colour=(230, 235, 245, 255)):
    for i, ch in enumerate(words):
        for row, bits in enumerate(GLYPHS[ch].split()):
            for col, bit in enumerate(bits):
                if bit == "1":
                    canvas.rect(x + (i * 6 + col) * scale, y + row * scale, x + (i * 6 + col + 1) * scale,
                                y + (row + 1) * scale, colour)


def key_strip(w, h, face, lit=False):
    """Four frames side by side: normal, pressed, hover, disabled; transparent at the rounded corners."""
    strip = Canvas(4 * w, h)
    r = min(w, h) // 4
    for i in range(4):
        base = face
        if lit:
            base = (250, 200, 40)
        if i == 1:
            base = tuple(max(0, v - 50) for v in base)
        elif i == 2:
            base = tuple(min(255, v + 30) for v in base)
        elif i == 3:
            base = (150, 150, 150)
        strip.rect(i * w, 0, i * w + w, h, (40, 40, 40, 255), r)
        strip.rect(i * w + 2, 2, i * w + w - 2, h - 2, base + (255,), max(1, r - 2))
    return strip


def led_strip(size):
    strip = Canvas(2 * size, size)
    strip.circle(size / 2, size / 2, size / 2 - 1, (60, 20, 20, 255))
    strip.circle(size + size / 2, size / 2, size / 2 - 1, (40, 240, 60, 255))
    return strip


def knob_strip(size, frames):
    strip = Canvas(frames * size, size)
    for i in range(frames):
        cx = i * size + size / 2
        strip.circle(cx, size / 2, size / 2 - 1, (70, 70, 80, 255))
        strip.circle(cx, size / 2, size / 2 - 5, (120, 120, 135, 255))
        angle = 2 * math.pi * i / frames - math.pi / 2
        for t in range(4, int(size / 2 - 6)):
            strip.circle(cx + t * math.cos(angle), size / 2 + t * math.sin(angle), 2, (250, 250, 250, 255))
    return strip


def window_picture(w, h, top, bottom):
    c = Canvas(w, h, MAGENTA)
    c.vgradient(0, 0, w, h, top, bottom, radius=min(w, h) // 10)
    return c


def write(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(tmp, path)


def control(cls, x, y, w, h, **attrs):
    extra = "".join(' %s="%s"' % (k, v) for k, v in attrs.items())
    return '      <Control Class="%s" Left="%d" Top="%d" Width="%d" Height="%d"%s/>\n' % (cls, x, y, w, h, extra)


def panel(folder, prefix, s):
    """The QW760 panel at scale s of its drawing (0.8 for large screens, 0.7 for small ones)."""
    def S(v):
        return int(round(v * s))
    pics = os.path.join(folder, "panel")
    W, H = S(1100), S(700)
    frame = window_picture(W, H, (70, 78, 92), (40, 44, 52))
    # the screen's bezel
    frame.rect(S(30), S(30), S(30) + S(660), S(30) + S(420), (15, 15, 18, 255), S(8))
    # a notch at the bottom edge: outside the shape
    frame.rect(W // 2 - S(60), H - S(14), W // 2 + S(60), H, MAGENTA)
    frame.png(os.path.join(pics, prefix + "frame.png"))
    kw, kh = S(72), S(40)
    key_strip(kw, kh, (210, 215, 225)).png(os.path.join(pics, prefix + "key.png"))
    key_strip(kw, kh, (210, 215, 225), lit=True).png(os.path.join(pics, prefix + "key_lit.png"))
    key_strip(kw, kh, (200, 60, 50)).png(os.path.join(pics, prefix + "key_red.png"))
    led_strip(S(16)).png(os.path.join(pics, prefix + "led.png"))
    knob_strip(S(72), 12).png(os.path.join(pics, prefix + "knob.png"))
    side = window_picture(S(200), S(700), (60, 66, 80), (36, 40, 48))
    side.png(os.path.join(pics, prefix + "side.png"))
    img = lambda name: "panel\\" + prefix + name
    kx, ky = S(730), S(60)
    rows = [
        ("CDrawButton", "CH\\r\\n1", dict(QWControlID=11, QWLedID=1, ImageLighting=img("key_lit.png"))),
        ("CDrawButton", "MEAS", dict(QWControlID=12, QWLedID=2, QWControlDClickID=112,
                                     ImageLighting=img("key_lit.png"))),
        ("CDrawButton", "HOLD", dict(QWControlID=13, QWLedID=3)),
        ("CDrawButton", "SETUP", dict(QWControlID=14)),
        ("CDrawButton", "LOCAL", dict(QWControlID=0, QWLedID=3, ImageLighting=img("key_lit.png"))),
    ]
    lines = []
    for i, (cls, caption, attrs) in enumerate(rows):
        x = kx + (i % 2) * S(90)
        y = ky + (i // 2) * S(60)
        lines.append(control(cls, x, y, kw, kh, ImageNormal=img("key.png"), Caption=caption, TextSize=1, **attrs))
    # LEDs beside the first keys, lit by LEDs 1 and 3
    lines.append(control("CDrawPicCtrl", kx + S(190), ky + S(12), S(16), S(16), ImageNormal=img("led.png"),
                         QWLedID=1))
    lines.append(control("CDrawPicCtrl", kx + S(190), ky + S(132), S(16), S(16), ImageNormal=img("led.png"),
                         QWLedID=3))
    # the knob and the two keys that turn it
    lines.append(control("CDrawRoundCtrl", S(760), S(260), S(72), S(72), ImageNormal=img("knob.png"),
                         QWControlID=50, RoundFrameCount=12))
    lines.append(control("CDrawButton", S(850), S(250), kw, kh, ImageNormal=img("key.png"), Caption="LEFT",
                         TextSize=1, QWControlID=51, RoundID=50, ActionType=1))
    lines.append(control("CDrawButton", S(850), S(300), kw, kh, ImageNormal=img("key.png"), Caption="RIGHT",
                         TextSize=1, QWControlID=52, RoundID=50, ActionType=2))
    # the special buttons along the bottom
    specials = [("CShutDownButton", "POWER", "key_red.png"), ("CCloseButton", "CLOSE", "key.png"),
                ("CModifyButton", "USER", "key.png"), ("CRecordMicro", "MACRO", "key.png"),
                ("CFullScreen", "FULL", "key.png")]
    for i, (cls, caption, picture) in enumerate(specials):
        lines.append(control(cls, S(60) + i * S(100), S(560), kw, kh, ImageNormal=img(picture),
                             Caption=caption))
    side_lines = [
        control("CDrawButton", S(64), S(80) + i * S(70), kw, kh, ImageNormal=img("key.png"), Caption=c,
                TextSize=1, QWControlID=code, QWLedID=led, ImageLighting=img("key_lit.png"))
        for i, (c, code, led) in enumerate([("F1", 21, 4), ("F2", 22, 0), ("F3", 23, 0), ("F4", 24, 0)])
    ]
    side_lines.append(control("CDrawPicCtrl", S(92), S(40), S(16), S(16), ImageNormal=img("led.png"), QWLedID=4))
    text = ('<?xml version="1.0"?>\n<QWViewer>\n'
            '  <MainFrame Image="%s" MainWndWidth="%d" MainWndHeight="%d" ViewLeftPos="%d" ViewTopPos="%d"'
            ' ViewWndWidth="%d" ViewWndHeight="%d">\n    <Controls>\n%s    </Controls>\n  </MainFrame>\n'
            '  <CtrlPanelDialog Image="%s" WndWidth="%d" WndHeight="%d">\n    <Controls>\n%s    </Controls>\n'
            '  </CtrlPanelDialog>\n</QWViewer>\n') % (
                img("frame.png"), W, H, S(40), S(40), S(640), S(400), "".join(lines), img("side.png"), S(200),
                S(700), "".join(side_lines))
    write(os.path.join(folder, prefix + "QW760layout.xml"), text)


def dialogs(folder):
    pics = os.path.join(folder, "panel")
    logon = window_picture(420, 300, (64, 92, 132), (28, 40, 60))
    write_text(logon, (420 - text_width("LOG ON", 3)) // 2, 30, "LOG ON", 3)
    for y, label in ((86, "ADDRESS"), (136, "USER"), (186, "PASSWORD")):
        logon.rect(140, y, 380, y + 34, (250, 250, 250, 255), 4)
        write_text(logon, 130 - text_width(label, 2), y + 10, label, 2)
    logon.png(os.path.join(pics, "logon.png"))
    key_strip(100, 36, (210, 215, 225)).png(os.path.join(pics, "button.png"))
    key_strip(34, 34, (180, 190, 210)).png(os.path.join(pics, "drop.png"))
    modify = window_picture(400, 330, (84, 92, 70), (40, 44, 32))
    write_text(modify, (400 - text_width("CHANGE LOGON", 3)) // 2, 24, "CHANGE LOGON", 3)
    for y, label in ((70, "NEW USER"), (120, "PASSWORD"), (170, "CONFIRM")):
        modify.rect(150, y, 360, y + 30, (250, 250, 250, 255), 4)
        write_text(modify, 140 - text_width(label, 2), y + 8, label, 2)
    modify.png(os.path.join(pics, "modify.png"))
    text = ('<?xml version="1.0"?>\n<QWViewer>\n  <Window Class="RVWMDI_Window">\n'
            '    <LogonDialog Image="panel\\logon.png" WndWidth="420" WndHeight="300">\n      <Controls>\n'
            + control("host", 140, 86, 240, 34, Image="panel\\drop.png")
            + control("username", 140, 136, 240, 34)
            + control("password", 140, 186, 240, 34)
            + control("logon", 140, 240, 100, 36, Image="panel\\button.png", Caption="Log on")
            + control("close", 280, 240, 100, 36, Image="panel\\button.png", Caption="Close")
            + '      </Controls>\n    </LogonDialog>\n'
            '    <ModifyDialog Image="panel\\modify.png">\n      <Controls>\n'
            + control("username", 150, 70, 210, 30)
            + control("password", 150, 120, 210, 30)
            + control("comfirmpassword", 150, 170, 210, 30)
            + control("ok", 80, 250, 100, 36, Image="panel\\button.png", Caption="OK")
            + control("back", 220, 250, 100, 36, Image="panel\\button.png", Caption="Back")
            + '      </Controls>\n    </ModifyDialog>\n  </Window>\n</QWViewer>\n')
    write(os.path.join(folder, "windowlayout.xml"), text)


def main():
    folder = sys.argv[1]
    os.makedirs(os.path.join(folder, "panel"), exist_ok=True)
    panel(folder, "", 0.8)
    panel(folder, "small_", 0.7)
    dialogs(folder)


if __name__ == "__main__":
    main()
