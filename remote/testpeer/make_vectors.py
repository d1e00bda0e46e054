#!/usr/bin/python3
"""Writes the viewer's decoder vectors for the compressed encodings no Debian server sends (and ZRLE's
edge cases), each with the framebuffer a plain painter of its own expects.

A vector file: framebuffer width and height (u16 LE each), the 16-byte RFB pixel format, the number of
update messages (u32 LE) and each as a u32 LE length and its bytes, a byte that is 1 when the session is
to end on the last message, then the expected framebuffer, rows of width x bytes-per-pixel bytes.
Usage: make_vectors.py <folder>"""
import io
import struct
import sys
import zlib

import lzo
from PIL import Image

BGRX = (32, 24, 16, 8, 0)
RGBX = (32, 24, 0, 8, 16)
XBGR = (32, 24, 24, 16, 8)
XRGB = (32, 24, 8, 16, 24)
RGB565 = (16, 16, 11, 5, 0)
BGR233 = (8, 8, 0, 3, 6)


def fmt_bytes(f):
    bpp, depth, rs, gs, bs = f
    maxes = {32: (255, 255, 255), 16: (31, 63, 31), 8: (7, 7, 3)}[bpp]
    return struct.pack(">BBBBHHHBBB3x", bpp, depth, 0, 1, *maxes, rs, gs, bs)


class Painter:
    """The framebuffer as the stored bytes of its pixels (little-endian), painted from first principles."""

    def __init__(self, w, h, f):
        self.w, self.h, self.f = w, h, f
        self.B = f[0] // 8
        self.fb = bytearray(w * h * self.B)

    def pixel(self, rgb):
        bpp, _, rs, gs, bs = self.f
        r, g, b = (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255
        if bpp == 32:
            return struct.pack("<I", (r << rs) | (g << gs) | (b << bs))
        if bpp == 16:
            return struct.pack("<H", ((r >> 3) << rs) | ((g >> 2) << gs) | ((b >> 3) << bs))
        return bytes([((r >> 5) << rs) | ((g >> 5) << gs) | ((b >> 6) << bs)])

    def put(self, x, y, px):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * self.B
            self.fb[i:i + self.B] = px

    def fill(self, x, y, w, h, px):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.put(xx, yy, px)

    def block(self, x, y, w, h, pixels):
        for i, px in enumerate(pixels):
            self.put(x + i % w, y + i // w, px)


def rect(x, y, w, h, enc):
    return struct.pack(">HHHHI", x, y, w, h, enc)


def update(*rects):
    return struct.pack(">BBH", 0, 0, len(rects)) + b"".join(rects)


def colours(n, seed):
    return [((i * 2654435761 + seed * 40503) >> 5) & 0xFFFFFF for i in range(n)]


class Vector:
    def __init__(self, name, w=64, h=48, f=BGRX):
        self.name, self.f = name, f
        self.p = Painter(w, h, f)
        self.messages = []
        self.lost = 0
        # A known background first, so the expectation does not rest on the viewer's first fill.
        bg = [self.p.pixel(c) for c in colours(w * h, 7)]
        self.p.block(0, 0, w, h, bg)
        self.messages.append(update(rect(0, 0, w, h, 0) + b"".join(bg)))

    def px(self, rgb):
        return self.p.pixel(rgb)

    def write(self, folder):
        with open("%s/%s.vec" % (folder, self.name), "wb") as out:
            out.write(struct.pack("<HH", self.p.w, self.p.h) + fmt_bytes(self.f))
            out.write(struct.pack("<I", len(self.messages)))
            for m in self.messages:
                out.write(struct.pack("<I", len(m)) + m)
            out.write(bytes([self.lost]) + bytes(self.p.fb))


def sync(z, raw):
    return z.compress(raw) + z.flush(zlib.Z_SYNC_FLUSH)


def with_len(data):
    return struct.pack(">I", len(data)) + data


def step_marker(v):
    """A small Raw rectangle after the case: drawn only when the stream stayed in step."""
    px = v.px(0x5A5A5A)
    v.p.fill(1, 1, 3, 2, px)
    return rect(1, 1, 3, 2, 0) + px * 6


# ---- Zlib and the mask family ----

def zlib_vectors():
    out = []
    v = Vector("zlib_two_rects_one_stream")
    z = zlib.compressobj()
    a = [v.px(c) for c in colours(10 * 6, 1)]
    b = [v.px(c) for c in colours(70 * 5, 2)]
    v.p.block(3, 4, 10, 6, a)
    v.p.block(0, 40, 70, 5, b)  # reaches past the right edge: clipped
    r1 = rect(3, 4, 10, 6, 6) + with_len(sync(z, b"".join(a)))
    r2 = rect(0, 40, 70, 5, 6) + with_len(sync(z, b"".join(b)))
    v.messages.append(update(r1, r2, step_marker(v)))
    out.append(v)

    v = Vector("maskzlib_3x3_corners")
    p1, p2 = v.px(0xFF0000), v.px(0x00FF00)
    v.p.put(10, 10, p1)
    v.p.put(12, 12, p2)
    data = bytes([0x01, 0x01]) + p1 + p2
    v.messages.append(update(rect(10, 10, 3, 3, 0xFFFF0002) + with_len(sync(zlib.compressobj(), data)),
                             step_marker(v)))
    out.append(v)

    v = Vector("maskmono_all_clear_fills_colour_a")
    a, b = v.px(0x123456), v.px(0xABCDEF)
    v.p.fill(5, 20, 9, 7, a)
    data = bytes(8) + a + b
    v.messages.append(update(rect(5, 20, 9, 7, 0xFFFF0003) + with_len(sync(zlib.compressobj(), data)),
                             step_marker(v)))
    out.append(v)

    v = Vector("maskmulti_and_mono_continue_one_stream")
    z = zlib.compressobj()
    a, b = v.px(0x202020), v.px(0xE0E0E0)
    listed = [v.px(c) for c in colours(4, 3)]
    mask = bytes([0b00100101, 0b00000001])  # pixels 0, 2, 5, 8 of 3 x 3
    k = 0
    for i in range(9):
        set_ = (mask[i // 8] >> (i % 8)) & 1
        v.p.put(30 + i % 3, 5 + i // 3, listed[k] if set_ else a)
        k += set_
    r1 = rect(30, 5, 3, 3, 0xFFFF0004) + with_len(sync(z, mask + a + b"".join(listed)))
    for i in range(9):
        set_ = (mask[i // 8] >> (i % 8)) & 1
        v.p.put(40 + i % 3, 5 + i // 3, b if set_ else a)
    r2 = rect(40, 5, 3, 3, 0xFFFF0003) + with_len(sync(z, mask + a + b))
    v.messages.append(update(r1, r2, step_marker(v)))
    out.append(v)

    v = Vector("maskzlib_fewer_pixels_than_bits")
    listed = [v.px(c) for c in colours(2, 4)]
    mask = bytes([0xFF, 0x01])
    v.p.put(20, 30, listed[0])
    v.p.put(21, 30, listed[1])
    v.messages.append(update(rect(20, 30, 3, 3, 0xFFFF0002) +
                             with_len(sync(zlib.compressobj(), mask + b"".join(listed))), step_marker(v)))
    out.append(v)

    v = Vector("solid_partly_outside")
    s = v.px(0x3366CC)
    v.p.fill(50, 40, 30, 30, s)
    v.messages.append(update(rect(50, 40, 30, 30, 0xFFFF0005) + s, step_marker(v)))
    out.append(v)
    return out


# ---- ZlibHex ----

def hextile_body(v, x, y, tw, th, flags, bg, fg, subs):
    """Encodes a Hextile tile body and paints it; bg and fg are the carried colours (a list of one)."""
    body = b""
    if flags & 2:
        bg[0] = v.px(subs.pop(0))
        body += bg[0]
    v.p.fill(x, y, tw, th, bg[0])
    if flags & 4:
        fg[0] = v.px(subs.pop(0))
        body += fg[0]
    if flags & 8:
        body += bytes([len(subs)])
        for sx, sy, sw, sh, c in subs:
            px = v.px(c) if flags & 16 else fg[0]
            if flags & 16:
                body += px
            body += bytes([(sx << 4) | sy, ((sw - 1) << 4) | (sh - 1)])
            for yy in range(sy, min(sy + sh, th)):
                for xx in range(sx, min(sx + sw, tw)):
                    v.p.put(x + xx, y + yy, px)
    return body


def zlibhex_vectors():
    out = []
    v = Vector("zlibhex_tile_kinds_and_carried_colours")
    raw_z, tile_z = zlib.compressobj(), zlib.compressobj()
    bg, fg = [None], [None]
    # Rectangle 1, 32 x 16: a zlib tile body (background, foreground, plain sub-rectangles), then a plain
    # tile with coloured sub-rectangles.
    body = hextile_body(v, 0, 0, 16, 16, 2 | 4 | 8, bg, fg, [0x102030, 0xF0E0D0, (1, 1, 4, 2, 0), (9, 3, 3, 9, 0)])
    c = sync(tile_z, body)
    data = bytes([64 | 2 | 4 | 8]) + struct.pack(">H", len(c)) + c
    body = hextile_body(v, 16, 0, 16, 16, 2 | 8 | 16, bg, fg, [0x405060, (0, 0, 2, 2, 0xFF00FF), (14, 14, 4, 4, 0x00FFFF)])
    data += bytes([2 | 8 | 16]) + body
    r1 = rect(0, 0, 32, 16, 8) + data
    # Rectangle 2, 40 x 10 at (10, 20): flags 0 takes the carried background of rectangle 1; a zlib raw
    # tile; flags 32 + 64 is a zlib raw tile too (on the raw stream).
    data = bytes([0])
    v.p.fill(10, 20, 16, 10, bg[0])
    pixels = [v.px(c) for c in colours(16 * 10, 5)]
    v.p.block(26, 20, 16, 10, pixels)
    c = sync(raw_z, b"".join(pixels))
    data += bytes([32]) + struct.pack(">H", len(c)) + c
    pixels = [v.px(c) for c in colours(8 * 10, 6)]
    v.p.block(42, 20, 8, 10, pixels)
    c = sync(raw_z, b"".join(pixels))
    data += bytes([32 | 64]) + struct.pack(">H", len(c)) + c
    r2 = rect(10, 20, 40, 10, 8) + data
    # Rectangle 3: one tile with only sub-rectangles, in the carried foreground.
    body = hextile_body(v, 0, 32, 16, 16, 8, bg, fg, [(2, 2, 5, 5, 0)])
    r3 = rect(0, 32, 16, 16, 8) + bytes([8]) + body
    v.messages.append(update(r1, r2, r3, step_marker(v)))
    out.append(v)

    v = Vector("zlibhex_body_shorter_than_its_count")
    bg, fg = [None], [None]
    body = hextile_body(v, 0, 16, 16, 16, 2 | 4, bg, fg, [0x777777, 0x999999])
    body += bytes([10, 0x11, 0x11])  # ten sub-rectangles announced, one there: only the fill is drawn
    c = sync(zlib.compressobj(), body)
    v.messages.append(update(rect(0, 16, 16, 16, 8) + bytes([64 | 2 | 4 | 8]) + struct.pack(">H", len(c)) + c,
                             step_marker(v)))
    out.append(v)
    return out


# ---- the batches and Lumen ----

def batch_header(n, S, enc):
    return rect(n, S % 65535, S // 65535, 0, enc)


def batch_vectors():
    out = []
    for short in (False, True):
        v = Vector("batchzlib_mixed" + ("_size_one_short" if short else ""), 200, 100)
        before = bytes(v.p.fb)
        subs = b""
        raw = [v.px(c) for c in colours(200 * 90, 8)]
        v.p.block(0, 0, 200, 90, raw)
        subs += struct.pack(">HHHHI", 0, 0, 200, 90, 0) + b"".join(raw)
        mask = bytes([0x81, 0x00])
        listed = [v.px(0x00FF00), v.px(0x0000FF)]
        v.p.put(100, 92, listed[0])
        v.p.put(103, 93, listed[1])
        subs += struct.pack(">HHHHI", 100, 92, 4, 4, 0xFFFF0002) + mask + b"".join(listed)
        a, b = v.px(0x101010), v.px(0xF0F0F0)
        for i in range(16):
            v.p.put(110 + i % 4, 92 + i // 4, b if (mask[i // 8] >> (i % 8)) & 1 else a)
        subs += struct.pack(">HHHHI", 110, 92, 4, 4, 0xFFFF0003) + mask + a + b
        subs += struct.pack(">HHHHI", 120, 92, 50, 4, 0xFFFF0001)  # an encoding without data: passed over
        s = v.px(0xC08040)
        v.p.fill(180, 95, 40, 10, s)
        subs += struct.pack(">HHHHI", 180, 95, 40, 10, 0xFFFF0005) + s
        S = len(subs)
        assert S > 65535
        if short:
            v.p.fb[:] = before
            S -= 1
        c = zlib.compress(subs)
        v.messages.append(update(batch_header(5, S, 0xFFFF0008) + with_len(c), step_marker(v)))
        out.append(v)

    v = Vector("batchlumen_stops_at_a_sub_rectangle_past_the_edge")
    subs = b""
    raw = [v.px(c) for c in colours(10 * 4, 9)]
    v.p.block(2, 2, 10, 4, raw)
    subs += struct.pack(">HHHHI", 2, 2, 10, 4, 0) + b"".join(raw)
    subs += struct.pack(">HHHHI", 50, 2, 5, 5, 0xFFFF0005)  # no data in a BatchLumen
    subs += struct.pack(">HHHHI", 60, 10, 5, 2, 0) + bytes(40)  # past the right edge: the batch stops
    subs += struct.pack(">HHHHI", 0, 20, 2, 2, 0) + bytes(16)
    v.messages.append(update(batch_header(4, len(subs), 0xFFFF0009) + with_len(lzo.compress(subs, 1, False)),
                             step_marker(v)))
    out.append(v)

    v = Vector("lumen_inside_and_past_the_edge")
    a = [v.px(c) for c in colours(20 * 12, 10)]
    v.p.block(30, 30, 20, 12, a)
    b = [v.px(c) for c in colours(20 * 12, 11)]
    v.messages.append(update(rect(30, 30, 20, 12, 9) + with_len(lzo.compress(b"".join(a), 1, False)),
                             rect(50, 30, 20, 12, 9) + with_len(lzo.compress(b"".join(b), 1, False)),
                             step_marker(v)))
    out.append(v)
    return out


def jpeg_of(w, h, seed, quality=90):
    img = Image.new("RGB", (w, h))
    img.putdata([((x * 255 // w), (y * 255 // h), ((x + y + seed) * 7) & 255) for y in range(h) for x in range(w)])
    buf = io.BytesIO()
    img.save(buf, "JPEG", quality=quality)
    data = buf.getvalue()
    return data, list(Image.open(io.BytesIO(data)).convert("RGB").getdata())


def lumen2_vectors():
    out = []
    for name, f in (("bgrx", BGRX), ("rgbx", RGBX), ("xbgr", XBGR), ("xrgb", XRGB), ("rgb565", RGB565)):
        v = Vector("lumen2_" + name, f=f)
        data, rgb = jpeg_of(40, 24, 3)
        v.p.block(8, 8, 40, 24, [v.px((r << 16) | (g << 8) | b) for r, g, b in rgb])
        narrow, _ = jpeg_of(39, 24, 3)
        v.messages.append(update(rect(8, 8, 40, 24, 10) + with_len(data),
                                 rect(0, 0, 40, 24, 10) + with_len(narrow),  # one pixel narrower: not drawn
                                 rect(0, 30, 16, 16, 10) + with_len(b"\xff\xd8garbage" * 20),  # rejected
                                 step_marker(v)))
        out.append(v)
    return out


# ---- ZRLE ----

class Zrle:
    def __init__(self, v):
        self.v = v
        bpp, _, rs, gs, bs = v.f
        self.three = bpp == 32
        self.offset = 1 if (bpp == 32 and min(rs, gs, bs) >= 8) else 0

    def cpx(self, px):
        return px[self.offset:self.offset + 3] if self.three else px


def run_bytes(n):
    n -= 1
    out = b""
    while n >= 255:
        out += b"\xff"
        n -= 255
    return out + bytes([n])


def zrle_tiles(v, x, y, w, h, seed):
    """Tiles of every kind in turn across the rectangle; painted as they are encoded."""
    z = Zrle(v)
    data = b""
    kind = 0
    for ty in range(y, y + h, 64):
        th = min(64, y + h - ty)
        for tx in range(x, x + w, 64):
            tw = min(64, x + w - tx)
            n = tw * th
            k = kind % 6
            kind += 1
            if k == 0:  # raw
                pixels = [v.px(c) for c in colours(n, seed + kind)]
                data += b"\x00" + b"".join(z.cpx(p) for p in pixels)
            elif k == 1:  # solid
                p = v.px(colours(1, seed + kind)[0])
                pixels = [p] * n
                data += b"\x01" + z.cpx(p)
            elif k in (2, 3):  # packed palette of 3 (2 bits) or 17 (8 bits) colours
                size = 3 if k == 2 else 17
                pal = [v.px(c) for c in colours(size, seed + kind)]
                bits = 2 if size == 3 else 8
                data += bytes([size]) + b"".join(z.cpx(p) for p in pal)
                pixels = []
                for row in range(th):
                    acc, nbits, line = 0, 0, b""
                    for col in range(tw):
                        i = (row * 7 + col * 3) % size
                        pixels.append(pal[i])
                        acc = (acc << bits) | i
                        nbits += bits
                        if nbits == 8:
                            line += bytes([acc])
                            acc, nbits = 0, 0
                    if nbits:
                        line += bytes([acc << (8 - nbits)])
                    data += line
            elif k == 4:  # plain RLE: a run of 514 (255, 255, 2) and then runs of 1 up to the end
                a, b = v.px(0xFF8000), v.px(0x0080FF)
                data += b"\x80"
                left = n
                first = min(514, left)
                data += z.cpx(a) + run_bytes(first)
                pixels = [a] * first
                left -= first
                while left:
                    data += z.cpx(b) + run_bytes(1)
                    pixels.append(b)
                    left -= 1
            else:  # palette RLE of 2 colours: single pixels and runs
                pal = [v.px(0x111111), v.px(0xEEEEEE)]
                data += bytes([130]) + b"".join(z.cpx(p) for p in pal)
                pixels, left, i = [], n, 0
                while left:
                    r = min(left, 1 + (i * 37) % 300)
                    data += bytes([0x80 | (i & 1)]) + run_bytes(r) if r > 1 else bytes([i & 1])
                    pixels += [pal[i & 1]] * r
                    left -= r
                    i += 1
            v.p.block(tx, ty, tw, th, pixels)
    return data


def zrle_vectors():
    out = []
    for name, f in (("bgrx", BGRX), ("xbgr", XBGR), ("rgb565", RGB565), ("bgr233", BGR233)):
        v = Vector("zrle_100x70_tile_kinds_" + name, 128, 80, f)
        zs = zlib.compressobj()
        r1 = rect(10, 5, 100, 70, 16) + with_len(sync(zs, zrle_tiles(v, 10, 5, 100, 70, 1)))
        r2 = rect(100, 60, 40, 30, 16) + with_len(sync(zs, zrle_tiles(v, 100, 60, 40, 30, 2)))
        v.messages.append(update(r1, r2, step_marker(v)))
        out.append(v)

    for name, tile in (("run_past_the_tile", b"\x80" + b"\x01\x02\x03" + b"\xff" * 17 + b"\x00"),
                       ("palette_index_outside", bytes([130]) + b"\x01\x02\x03\x04\x05\x06" + b"\x05")):
        v = Vector("zrle_" + name)
        good = b""  # the bad tile is the first: nothing of the rectangle is drawn
        v.messages.append(update(rect(0, 0, 8, 8, 16) + with_len(sync(zlib.compressobj(), good + tile))))
        v.lost = 1
        out.append(v)
    return out


# ---- Tight ----

def compact_len(n):
    out = bytes([n & 0x7F | (0x80 if n > 0x7F else 0)])
    if n > 0x7F:
        out += bytes([(n >> 7) & 0x7F | (0x80 if n > 0x3FFF else 0)])
        if n > 0x3FFF:
            out += bytes([n >> 14])
    return out


def rgb_of(c):
    return bytes([(c >> 16) & 255, (c >> 8) & 255, c & 255])


def tight_data(stream, z, raw):
    """Filtered data: as it stands below 12 bytes, else deflated on the stream behind a compact length."""
    if len(raw) < 12:
        return raw
    c = sync(z, raw)
    return compact_len(len(c)) + c


def tight_rects(v, zs):
    """Fill, copy, two- and many-colour palettes and the gradient on the four streams (24-bit compact)."""
    rects = b""
    c = 0x336699
    v.p.fill(2, 2, 10, 10, v.px(c))
    rects += rect(2, 2, 10, 10, 7) + bytes([0x80]) + rgb_of(c)
    cols = colours(30 * 20, 21)
    v.p.block(14, 2, 30, 20, [v.px(x) for x in cols])
    rects += rect(14, 2, 30, 20, 7) + bytes([0x00]) + tight_data(0, zs[0], b"".join(rgb_of(x) for x in cols))
    pal = [0xFF0000, 0x00FF00]
    idx = [(i * 7 // 3) & 1 for i in range(10 * 3)]
    v.p.block(46, 2, 10, 3, [v.px(pal[i]) for i in idx])
    rows = b""
    for r in range(3):
        bits = idx[r * 10:(r + 1) * 10]
        a = 0
        for b in bits:
            a = (a << 1) | b
        a <<= 16 - 10
        rows += bytes([a >> 8, a & 255])
    rects += rect(46, 2, 10, 3, 7) + bytes([0x40 | 0x10, 1, 1]) + b"".join(rgb_of(x) for x in pal) + rows
    pal = colours(5, 22)
    idx = [(i * 5 + i // 7) % 5 for i in range(20 * 12)]
    v.p.block(2, 24, 20, 12, [v.px(pal[i]) for i in idx])
    rects += (rect(2, 24, 20, 12, 7) + bytes([0x40 | 0x20, 1, 4]) + b"".join(rgb_of(x) for x in pal) +
              tight_data(2, zs[2], bytes(idx)))
    # The gradient: each component sent as its difference from left + above - above-left, clamped.
    w, h = 24, 10
    vals = [[((x * 9 + y * 5) & 255, (x * x + y) & 255, (200 - x * 3 - y * 7) & 255) for x in range(w)] for y in range(h)]
    out = b""
    for y in range(h):
        for x in range(w):
            for k in range(3):
                up = vals[y - 1][x][k] if y else 0
                if x == 0:
                    pred = up
                else:
                    left = vals[y][x - 1][k]
                    ul = vals[y - 1][x - 1][k] if y else 0
                    pred = min(255, max(0, left + up - ul))
                out += bytes([(vals[y][x][k] - pred) & 255])
    v.p.block(30, 24, w, h, [v.px((r << 16) | (g << 8) | b) for row in vals for r, g, b in row])
    rects += rect(30, 24, w, h, 7) + bytes([0x40 | 0x30, 2]) + tight_data(3, zs[3], out)
    return rects


def tight_vectors():
    out = []
    v = Vector("tight_filters_and_streams")
    zs = [zlib.compressobj() for _ in range(4)]
    first = tight_rects(v, zs)
    data, rgb = jpeg_of(16, 8, 5)
    v.p.block(40, 38, 16, 8, [v.px((r << 16) | (g << 8) | b) for r, g, b in rgb])
    first += rect(40, 38, 16, 8, 7) + bytes([0x90]) + compact_len(len(data)) + data
    # The streams continue into the next update; a bad subencoding ends its rectangle, read no further,
    # so it comes last.
    second = tight_rects(v, zs)
    v.messages.append(struct.pack(">BBH", 0, 0, 6) + first)
    v.messages.append(struct.pack(">BBH", 0, 0, 5) + second)
    out.append(v)

    v = Vector("tight_jpeg_one_pixel_narrower_is_not_drawn")
    data, _ = jpeg_of(15, 8, 5)
    v.messages.append(update(rect(40, 38, 16, 8, 7) + bytes([0x90]) + compact_len(len(data)) + data,
                             step_marker(v)))
    out.append(v)
    return out


def reconnect_vectors():
    """The same session twice over: each connection starts new deflate streams, which the viewer must too."""
    v = Vector("reconnect_zrle_and_tight")
    zs = [zlib.compressobj() for _ in range(4)]
    tight = tight_rects(v, zs)
    z = zlib.compressobj()
    zrle = rect(0, 38, 64, 10, 16) + with_len(sync(z, zrle_tiles(v, 0, 38, 64, 10, 4)))
    v.messages.append(struct.pack(">BBH", 0, 0, 6) + tight + zrle)
    return [v]


def main():
    folder = sys.argv[1]
    for v in (zlib_vectors() + zlibhex_vectors() + batch_vectors() + lumen2_vectors() + zrle_vectors() +
              tight_vectors() + reconnect_vectors()):
        v.write(folder)


main()
