#!/usr/bin/python3
"""The comparison of stored harmonic tests (.ihd_3_2) apart from the C++ code: for the first enabled unit,
each order's average current over each file's frames, then their mean over the files and how far the
largest and the smallest lie from it in per cent. Prints one line per order 2 to 40:
    <order><TAB><mean "%f"><TAB><max deviation "%.2f %"><TAB><min deviation "%.2f %">   ("------" at a mean of 0)

Usage: repeat_ref.py FILE.ihd_3_2 FILE.ihd_3_2 ...
"""
import struct
import sys

HEADER, SETTINGS, UNIT_FRAME = 3176, 2568, 4136


def averages(path):
    data = open(path, 'rb').read()
    flags = [struct.unpack_from('<i', data, SETTINGS + 40 + 4 * k)[0] for k in range(7)]
    n = sum(1 for f in flags if f == 1)
    frames = (len(data) - HEADER) // (n * UNIT_FRAME)
    sums = [0.0] * 41
    for f in range(frames):
        start = HEADER + f * n * UNIT_FRAME
        for m in range(41):
            sums[m] += struct.unpack_from('<d', data, start + 8 * n + 32 * m + 8)[0]
    return [s / frames for s in sums]


tests = [averages(p) for p in sys.argv[1:]]
for m in range(2, 41):
    values = [t[m] for t in tests]
    mean = sum(values) / len(values)
    if mean == 0:
        print('%d\t%f\t------\t------' % (m, mean))
    else:
        print('%d\t%f\t%.2f %%\t%.2f %%' % (m, mean, (max(values) - mean) / mean * 100,
                                           (min(values) - mean) / mean * 100))
