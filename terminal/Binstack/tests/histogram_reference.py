#!/usr/bin/python3
"""What a histogram trace must show for one update of a simulated analyser, worked out with numpy from the
instrument's own bytes: it asks the instrument for an extended block over TCP, reads the harmonic record of
one element at its documented offsets and prints, one per line, the bars of the orders start..end that the
record holds, the ten largest of them (largest first, equal values in order) and the lines of the first
trace's cursor read-out.

usage: histogram_reference.py <address> <port> <element from 1> <start> <end> <cursor A> <cursor B> [range]

With a range ("1,30") the instrument's harmonic order range is set first, for the update that follows.
"""
import socket
import sys

import numpy as np

EX_HARMONIC_SLOT = 12  # pointer to the harmonic section in the extended block's head
HARMONIC_RECORD = 256
ORDER_COUNT = 160
ARRAY_SLOTS = 168
U_ARRAY = 7  # slot of the voltage of each order


def ask(sock, command):
    sock.sendall(command.encode() + b";")
    reply = b""
    while not reply.endswith(b"\n"):
        chunk = sock.recv(1 << 20)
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


def read_out(value, unit):
    """The read-out text: three decimals and a decimal prefix while the value has four integer digits."""
    if value == 0:
        return "0.0" + unit  # zero reads "0.0", the unit right behind it
    x, prefixes, step = value * 1000.0, ["m", "", "K", "M"], 0
    while abs(x) >= 1000.0 and step < 3:
        x /= 1000.0
        step += 1
    return "%.3f %s%s" % (x, prefixes[step], unit)


def plain(value, unit):
    """The read-out text without prefix: three decimals, in exponent form from four integer digits on and
    at a thousandth or less."""
    if value == 0:
        return "0.0" + unit
    if abs(value) >= 1000.0 or abs(value) <= 0.001:
        return "%.3e %s" % (value, unit)
    return "%.3f %s" % (value, unit)


def main():
    address, port = sys.argv[1], int(sys.argv[2])
    element, start, end, cursor_a, cursor_b = (int(a) for a in sys.argv[3:8])
    with socket.create_connection((address, port), timeout=10) as sock:
        if len(sys.argv) > 8:
            sock.sendall((":HARMonics:ORDer %s;" % sys.argv[8]).encode())
        ask(sock, ":SYSTem:QWDAta:HDR?")
        ex = block(ask(sock, ":SYSTem:QWDAta:EX?"))
    u32 = lambda at: int(np.frombuffer(ex, "<u4", 1, at)[0])
    record = u32(EX_HARMONIC_SLOT) + HARMONIC_RECORD * (element - 1)
    entries = u32(record + ORDER_COUNT)
    u = np.frombuffer(ex, "<f4", entries, u32(record + ARRAY_SLOTS + 4 * U_ARRAY)).astype(np.float64)
    last = min(end, entries - 1)
    orders = np.arange(start, last + 1)
    bars = u[orders]
    top = orders[np.argsort(-bars, kind="stable")][:10]
    print("entries", entries)
    print("bars", " ".join(repr(float(v)) for v in bars))
    print("top", " ".join("%d:%r" % (k, float(u[k])) for k in top))
    # The first trace's cursor read-out: both values, their difference (without prefix), both orders.
    diff = u[cursor_b] - u[cursor_a]
    print("readout", "|".join(["Y+:   " + read_out(u[cursor_a], "V"), "Yx:   " + read_out(u[cursor_b], "V"),
                               "ΔY:   " + plain(diff, "V"), "X+:   %d order" % cursor_a,
                               "Xx:   %d order" % cursor_b]))


main()
