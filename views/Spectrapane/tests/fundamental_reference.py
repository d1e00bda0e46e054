#!/usr/bin/python3
"""Where the largest line of an element's voltage spectrum stands, worked out with numpy from a simulated
analyser's own waveform samples: it asks for one sample block over TCP, reads the element's voltage
samples at their documented offsets (a 20-byte head with the value count N at offset 4, then per enabled
channel N doubles, voltage and current taking turns, 51200 sample points a second), transforms the whole
periods they span and prints the frequency and rms value of the largest line, and the element's voltage
range and the crest factor that give the display's full scale.

usage: fundamental_reference.py <address> <port> <element from 1>
"""
import socket
import sys

import numpy as np

SAMPLE_RATE = 51200.0
HEAD = 20


def ask(sock, command):
    sock.sendall(command.encode() + b";")
    reply = b""
    while not reply.endswith(b"\n"):
        chunk = sock.recv(1 << 22)
        if not chunk:
            raise RuntimeError("the instrument closed the link")
        reply += chunk
    return reply[:-1].decode()


def block(text):
    digits = int(text[0])
    length = int(text[1:1 + digits])
    hexes = text[1 + digits:]
    assert len(hexes) == length, "block length"
    return bytes.fromhex(hexes)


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
