#!/usr/bin/python3
"""Where the largest line of an element's voltage spectrum stands, worked out with numpy from a simulated
analyser's own waveform samples: it asks for one sample block over TCP, reads the element's voltage
samples at their documented offsets (a 20-byte head with the value count N at offset 4, then per enabled
channel N doubles, voltage and current taking turns, 51200 sample points a second), transforms the whole
periods they span and prints the frequency and rms value of the largest line, and the element's voltage
range and the crest factor that give the display's full scale.

usage: fundamental_reference.py <address> <port> <element from 1>
"""
import os
import socket
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tests', 'support'))
from scpi_link import ask, block  # noqa: E402

SAMPLE_RATE = 51200.0
HEAD = 20


def main():
    address, port, element = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with socket.create_connection((address, port), timeout=30) as sock:
        data = block(ask(sock, ":SYSTem:QWDAta:SAMPle?"))
        volt_range = float(ask(sock, ":INPut:VOLTage:RANGe:ELEMent%d?" % element))
        crest = float(ask(sock, ":INPut:CFACtor?"))
    count = int(np.frombuffer(data, "<u4", 1, 4)[0])
    values = np.frombuffer(data, "<f8", count, HEAD + 8 * count * (element - 1))
    voltage = values[0::2]
    # The real transform of n points: line k at k * rate / n Hz; a sine of rms value r gives |X| = r n / sqrt 2.
    n = len(voltage)
    spectrum = np.abs(np.fft.rfft(voltage))
    k = int(np.argmax(spectrum[1:])) + 1
    print("hz", repr(k * SAMPLE_RATE / n))
    print("rms", repr(float(spectrum[k] * np.sqrt(2) / n)))
    print("range", repr(volt_range))
    print("crest", repr(crest))


main()
