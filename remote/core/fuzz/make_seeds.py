#!/usr/bin/python3
"""Writes RemoteProtocolFuzz seeds that reach the compressed decoders: Zlib, the mask family, SolidRect,
ZlibHex, ZRLE and ZYWRLE (plain and wavelet tiles), Tight (fill, copy, palette and gradient filters on
its streams, JPEG), each after the fuzz target's own handshake for 32-, 16- and 8-bit pixels; and the
clipboard messages, plain and extended (caps, notify, request, provide). Usage: make_seeds.py <folder>"""
import io
import struct
import sys
import zlib


def rect(x, y, w, h, enc, data=b""):
    return struct.pack(">HHHHI", x, y, w, h, enc) + data


def update(*rects):
    return struct.pack(">BBH", 0, 0, len(rects)) + b"".join(rects)


class Stream:
    """One deflate stream continued across rectangles, flushed after each, as servers send it."""

    def __init__(self):
        self.z = zlib.compressobj()

    def piece(self, raw):
        return self.z.compress(raw) + self.z.flush(zlib.Z_SYNC_FLUSH)


def seeds(B):
    px = lambda i: bytes([(i * 37 + k * 11) & 255 for k in range(B)])
    out = {}
    s = Stream()
    body = b"".join(px(i) for i in range(8 * 4))
    c1 = s.piece(body)
    c2 = s.piece(body[::-1])
    out["zlib"] = update(rect(2, 3, 8, 4, 6, struct.pack(">I", len(c1)) + c1),
                         rect(10, 3, 8, 4, 6, struct.pack(">I", len(c2)) + c2))
    mask = bytes([0x01, 0x01])  # bits 0 and 8 of a 3 x 3 rectangle
    for name, enc, raw in (("maskzlib", 0xFFFF0002, mask + px(1) + px(2)),
                           ("maskmono", 0xFFFF0003, bytes(2) + px(3) + px(4)),
                           ("maskmulti", 0xFFFF0004, mask + px(5) + px(6) + px(7))):
        c = Stream().piece(raw)
        out[name] = update(rect(4, 4, 3, 3, enc, struct.pack(">I", len(c)) + c))
    out["solid"] = update(rect(1, 1, 30, 20, 0xFFFF0005, px(9)))
    raw_tile = Stream().piece(b"".join(px(i) for i in range(16 * 16)))
    tile_body = px(10) + px(11) + bytes([2]) + bytes([0x12, 0x33, 0x45, 0x11])
    tile = Stream().piece(tile_body)
    out["zlibhex"] = update(rect(0, 0, 40, 20, 8,
                                 bytes([32]) + struct.pack(">H", len(raw_tile)) + raw_tile +
                                 bytes([64 | 2 | 4 | 8]) + struct.pack(">H", len(tile)) + tile +
                                 bytes([0]) + bytes([2]) + px(12) +
                                 bytes([1]) + b"".join(px(i) for i in range(8 * 4)) +
                                 bytes([32 | 64]) + struct.pack(">H", len(raw_tile)) + raw_tile +
                                 bytes([0])))
    cp = 3 if B == 4 else B
    cpx = lambda i: px(i)[:cp]
    tiles = (bytes([1]) + cpx(1) +                               # solid
             bytes([3]) + cpx(2) + cpx(3) + cpx(4) + bytes([0x1B, 0x40] * 6) +  # 2-bit palette
             bytes([128]) + cpx(5) + bytes([255, 3]) + cpx(6) + bytes([200]) +  # plain RLE
             bytes([130]) + cpx(7) + cpx(8) + bytes([0x81, 255, 255, 3, 0]))    # palette RLE
    for name, enc in (("zrle", 16), ("zywrle", 17)):
        z = Stream()
        first = z.piece(tiles[:1 + cp])
        out[name] = update(rect(0, 0, 64, 48, enc, struct.pack(">I", len(first)) + first))
        # A raw tile of 100 x 70 at its edges, then (ZYWRLE) a raw tile whose nested tile is raw too.
        raw = bytes([0]) + (bytes([0]) if enc == 17 else b"") + b"".join(cpx(i) for i in range(36 * 48))
        c = z.piece(raw)
        out[name + "_raw"] = update(rect(0, 0, 64, 48, enc, struct.pack(">I", len(first)) + first),
                                    rect(28, 0, 36, 48, enc, struct.pack(">I", len(c)) + c))
        c = Stream().piece(tiles * 4)
        out[name + "_tiles"] = update(rect(0, 0, 8, 6, enc, struct.pack(">I", len(c)) + c))
    tp = 3 if B == 4 else B  # Tight's pixels: 24-bit colour in three bytes
    tpx = lambda i: px(i)[:tp]

    def compact(n):
        out = bytes([n & 0x7F | (0x80 if n > 0x7F else 0)])
        if n > 0x7F:
            out += bytes([n >> 7 & 0x7F | (0x80 if n > 0x3FFF else 0)])
            if n > 0x3FFF:
                out += bytes([n >> 14])
        return out

    def tight_data(raw, stream):
        if len(raw) < 12:
            return raw
        c = stream.piece(raw)
        return compact(len(c)) + c

    streams = [Stream() for _ in range(4)]
    rects = [rect(0, 0, 20, 10, 7, bytes([0x80]) + tpx(1))]                      # fill
    rects.append(rect(20, 0, 8, 4, 7, bytes([0x00]) +                             # basic, stream 0
                      tight_data(b"".join(tpx(i) for i in range(32)), streams[0])))
    rects.append(rect(0, 10, 16, 8, 7, bytes([0x50, 1, 1]) + tpx(2) + tpx(3) +    # 2-colour palette
                      tight_data(bytes([0xA5, 0x5A] * 8), streams[1])))
    rects.append(rect(16, 10, 8, 8, 7, bytes([0x60, 1, 5]) + b"".join(tpx(i) for i in range(6)) +
                      tight_data(bytes([i % 6 for i in range(64)]), streams[2])))   # 6-colour palette
    rects.append(rect(24, 10, 8, 8, 7, bytes([0x70, 2]) +                         # gradient, stream 3
                  tight_data(b"".join(tpx(i * 3) for i in range(64)), streams[3])))
    rects.append(rect(40, 20, 3, 2, 7, bytes([0x40, 0]) + b"".join(tpx(i) for i in range(6))))  # short raw
    out["tight"] = update(*rects)
    out["tight_reset"] = update(rect(0, 0, 8, 4, 7, bytes([0x0F]) +
                                     tight_data(b"".join(tpx(i) for i in range(32)), Stream())))
    if B == 4:
        from PIL import Image
        img = Image.new("RGB", (16, 8))
        img.putdata([((x * 16) & 255, (y * 30) & 255, 128) for y in range(8) for x in range(16)])
        jpeg = io.BytesIO()
        img.save(jpeg, "JPEG", quality=80)
        j = jpeg.getvalue()
        out["tight_jpeg"] = update(rect(4, 4, 16, 8, 7, bytes([0x90]) + compact(len(j)) + j))
    return out


def clipboard():
    """Server cut texts: plain, then the extended form's caps, notify, request and a provide of every
    format (text, RTF, HTML, a small bitmap)."""
    def ext(payload):
        return struct.pack(">BxxxI", 3, (-len(payload)) & 0xFFFFFFFF) + payload
    plain = b"line one\nline two"
    caps = struct.pack(">IIIII", 0x1F00000F, 10485760, 2097152, 2097152, 4096)
    dib = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 32, 0, 16, 0, 0, 0, 0) + bytes(range(16))
    body = b""
    for data in (b"text \xe4\xbd\xa0\x00", b"{\\rtf1 x}", b"<b>x</b>", dib):
        body += struct.pack(">I", len(data)) + data
    z = zlib.compressobj(9)
    provide = struct.pack(">I", 0x1000000F) + z.compress(body) + z.flush(zlib.Z_SYNC_FLUSH)
    return (struct.pack(">BxxxI", 3, len(plain)) + plain + ext(caps) +
            ext(struct.pack(">I", 0x08000003)) + ext(struct.pack(">I", 0x0200000F)) + ext(provide))


def main():
    folder = sys.argv[1]
    for mode, B in ((3, 4), (1, 2), (2, 1)):
        for name, data in seeds(B).items():
            with open("%s/%s%d" % (folder, name, B * 8), "wb") as f:
                f.write(bytes([mode]) + data)
    with open("%s/clipboard" % folder, "wb") as f:
        f.write(bytes([3]) + clipboard())


main()
