#!/usr/bin/python3
"""Checks a CPF chart's bitmap against a flicker result file, worked out apart from the suite.

cpf_pixels.py <file.f33> <chart.bmp> <unit>
cpf_pixels.py --closed-form <file.f33> <unit> <pst>

The second form checks a file saved from the simulator: the unit's CPF block holds, at 1024 levels
0.01 x 10^(6j/1023), the share in percent of the simulator's IFS samples (ten ramps A m / 480, m = 1 ... 480,
as float32, A = 0.1 + 2 Pst) above each level.

Reads the unit's CPF block from the result file (796-byte header: the unit count at 4, the CPF offset at
20, the CPF counts per unit at 56; each block 1024 pairs of float32 level and percent), maps each point into
the chart's plot (left 20, right width - 2, bottom 2, top height - 20; x logarithmic over the decades 0.01
to 10000, y linear over 0 to 100 %) and looks for the curve's colour RGB(0, 250, 150) within one pixel of
it. Points that the frame, the grid lines or the labels cover (those win over the curve) are left out:
the plot's edges and the label strip above the bottom edge. Also checks the bitmap's header fields and
that the stippled grid lines show RGB(227, 227, 227).
"""
import math
import struct
import sys

from PIL import Image


def closed_form(f33, unit, pst):
    data = open(f33, 'rb').read()
    cpf_offset = struct.unpack_from('<I', data, 20)[0]
    count = struct.unpack_from('<i', data, 56 + 4 * unit)[0]
    amplitude = 0.1 + 2.0 * max(0.0, pst)
    ramp = [struct.unpack('<f', struct.pack('<f', amplitude * m / 480.0))[0] for m in range(1, 481)]
    wrong = []
    for j in range(1024):
        level, percent = struct.unpack_from('<ff', data, cpf_offset + unit * 8192 + 8 * j)
        expected_level = 0.01 * 10.0 ** (6.0 * j / 1023.0)
        share = 100.0 * 10 * sum(1 for v in ramp if v > level) / 4800.0
        if abs(level - expected_level) > 1e-6 * expected_level or abs(percent - share) > 1e-4:
            wrong.append((j, level, percent, expected_level, share))
    if count == 1024 and not wrong:
        print('cpf closed form ok')
    else:
        print('cpf count %d, %d points differ, first %r' % (count, len(wrong), wrong[:3]))


def main():
    if sys.argv[1] == '--closed-form':
        closed_form(sys.argv[2], int(sys.argv[3]), float(sys.argv[4]))
        return
    f33, bmp, unit = sys.argv[1], sys.argv[2], int(sys.argv[3])
    data = open(f33, 'rb').read()
    cpf_offset = struct.unpack_from('<I', data, 20)[0]
    count = struct.unpack_from('<i', data, 56 + 4 * unit)[0]
    pairs = [struct.unpack_from('<ff', data, cpf_offset + unit * 8192 + 8 * j) for j in range(1024)]

    raw = open(bmp, 'rb').read()
    (magic, size, r1, r2, offset, hsize, width, height, planes, bits, compression, isize, xres, yres,
     used, important) = struct.unpack_from('<2sIHHIIiiHHIIiiII', raw, 0)
    ok = (magic == b'BM' and size == width * height * 3 + 54 == len(raw) and r1 == r2 == 0 and offset == 54
          and hsize == 40 and height > 0 and planes == 1 and bits == 24 and compression == 0 and isize == 0
          and xres == yres == used == important == 0 and width % 4 == 0)
    print('header ok' if ok else 'header wrong: %r' % (struct.unpack_from('<2sIHHIIiiHHIIiiII', raw, 0),))

    image = Image.open(bmp).convert('RGB')
    left, right, bottom, top = 20.0, width - 2.0, 2.0, height - 20.0
    W, H = int(right - left), int(top - bottom)

    def pixel(x, y):  # y from the bottom, as the chart counts
        if 0 <= x < width and 0 <= y < height:
            return image.getpixel((x, height - 1 - y))
        return None

    missing = []
    checked = 0
    for j in range(count):
        level, percent = pairs[j]
        x = left if level <= 0 else max(left, (math.log10(level) + 2.0) / 6.0 * W + left)
        y = max(bottom, percent / 100.0 * H + bottom)
        # The frame, the label strip and the top edge cover the curve there.
        if x < left + 3 or x > right - 3 or y < bottom + 16 or y > top - 3:
            continue
        checked += 1
        px, py = int(round(x)), int(round(y))
        near = [pixel(px + dx, py + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
        if (0, 250, 150) not in near:
            missing.append((j, px, py, near[4]))
    if checked and not missing:
        print('curve found at every point (%d checked)' % checked)
    else:
        print('curve missing at %d of %d points, first %r' % (len(missing), checked, missing[:5]))

    # The decade lines are stippled in 0.89 grey: some of their pixels read 227.
    grid = 0
    for k in range(1, 6):
        x = int(left + (k * W) // 6)
        # The line may fall on either column beside its position.
        grid += sum(1 for y in range(int(bottom) + 16, int(top))
                    if (227, 227, 227) in (pixel(x - 1, y), pixel(x, y), pixel(x + 1, y)))
    if grid > 50:
        print('grid 227 pixels %d' % grid)
    else:
        seen = {}
        x = int(left + W // 6)
        for y in range(int(bottom) + 16, int(top)):
            for dx in (-1, 0, 1):
                seen[pixel(x + dx, y)] = seen.get(pixel(x + dx, y), 0) + 1
        print('grid colour missing (%d): %r' % (grid, sorted(seen.items(), key=lambda i: -i[1])[:6]))


if __name__ == '__main__':
    main()
