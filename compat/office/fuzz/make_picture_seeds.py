#!/usr/bin/python3
"""Writes the seeds of PictureFuzz into fuzz-seeds/PictureFuzz: the smallest headers of the four kinds a
document takes, with their resolutions (a PNG with pHYs, a JFIF JPEG, a top-down BMP and a GIF)."""
import os
import struct
import zlib


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../../fuzz-seeds/PictureFuzz')
os.makedirs(folder, exist_ok=True)
seeds = {
    'small.png': b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 2, 3, 8, 2, 0, 0, 0)) +
                 chunk(b'pHYs', struct.pack('>IIB', 3780, 3780, 1)) + chunk(b'IDAT', zlib.compress(b'\0' * 21)) +
                 chunk(b'IEND', b''),
    'header.jpg': b'\xff\xd8\xff\xe0' + struct.pack('>H', 16) + b'JFIF\0\x01\x01\x01' + struct.pack('>HH', 300, 300) +
                  b'\0\0\xff\xc0' + struct.pack('>HBHHB', 11, 8, 4, 5, 1) + b'\x01\x11\x00\xff\xd9',
    'top_down.bmp': b'BM' + struct.pack('<IHHI', 62, 0, 0, 54) +
                    struct.pack('<IiiHHIIiiII', 40, 2, -2, 1, 24, 0, 8, 2835, 2835, 0, 0) + b'\0' * 8,
    'tiny.gif': b'GIF89a' + struct.pack('<HH', 1, 1) + b'\x00\x00\x00;',
}
for name, data in seeds.items():
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)
