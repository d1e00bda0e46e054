#!/usr/bin/python3
"""Writes the seeds of HexBlockFuzz into fuzz-seeds/HexBlockFuzz: the block's shape (two bytes: the channel
count less one with the extra trace in bit 7, the enabled channels as bits), then wave sample blocks as hex
block text, one a line."""
import os
import struct


def block(n, traces, value):
    data = struct.pack('<5I', 0, n, 1, 0, n // 2)
    for t in range(traces):
        data += b''.join(struct.pack('<d', value(t, j)) for j in range(n))
    text = data.hex()
    length = str(len(text))
    return str(len(length)) + length + text


folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../../fuzz-seeds/HexBlockFuzz')
os.makedirs(folder, exist_ok=True)
# Two channels enabled, no extra trace: blocks of 3 and 1 samples, then the empty block.
with open(os.path.join(folder, 'two_channels.txt'), 'wb') as f:
    f.write(bytes([1, 3]) + (block(3, 2, lambda t, j: 100.0 * t + j * 0.5) + '\n' +
                             block(1, 2, lambda t, j: -1.0) + '\n10\n').encode())
# Three channels, the middle one off, with the motor's extra trace: 2 + 1 traces of 4 and 2 samples.
with open(os.path.join(folder, 'extra_trace.txt'), 'wb') as f:
    f.write(bytes([0x82, 5]) + (block(4, 3, lambda t, j: t * j * 1e-3) + '\n' +
                                block(2, 3, lambda t, j: 7.0) + '00ff\n').encode())
