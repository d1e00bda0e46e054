#!/usr/bin/python3
"""The ten largest lines of one spectrum of a simulated analyser's FFT update, worked out with numpy from
the instrument's own bytes: it puts the instrument into the FFT display with the given point count, asks
for an extended block over TCP, reads the FFT record of one element at its documented offsets and prints
the update's kind, the array's line count and the ten largest lines of start..end (largest first, equal
values in line order) as line:value.

usage: spectrum_reference.py <address> <port> <points> <element from 1> <array 0 U .. 3 Q> <start> <end>
"""
import os
import socket
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tests', 'support'))
from scpi_link import ask, block  # noqa: E402

HDR_MODE = 24  # measurement-mode code in the header block
EX_FFT_ELEMENTS = 20  # pointer to the FFT element records in the extended block's head
FFT_ELEMENT_RECORD = 20  # {count, -> u, -> i, -> p, -> q}


def main():
    address, port, points = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    element, array, start, end = (int(a) for a in sys.argv[4:8])
    with socket.create_connection((address, port), timeout=30) as sock:
        sock.sendall((":DISPlay:MODE FFT;:DISPlay:FFT:POINt %s;" % points).encode())
        hdr = block(ask(sock, ":SYSTem:QWDAta:HDR?"))
        ex = block(ask(sock, ":SYSTem:QWDAta:EX?"))
    u32 = lambda data, at: int(np.frombuffer(data, "<u4", 1, at)[0])
    record = u32(ex, EX_FFT_ELEMENTS) + FFT_ELEMENT_RECORD * (element - 1)
    count = u32(ex, record)
    spectrum = np.frombuffer(ex, "<f4", count, u32(ex, record + 4 + 4 * array)).astype(np.float64)
    last = min(end, count - 1)
    lines = np.arange(start, last + 1)
    order = np.argsort(-spectrum[lines], kind="stable")[:10]
    print("kind", u32(hdr, HDR_MODE))
    print("count", count)
    print("top", " ".join("%d:%r" % (lines[k], float(spectrum[lines[k]])) for k in order))


main()
