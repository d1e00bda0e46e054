#!/usr/bin/python3
"""The vector display's reference, computed apart from the suite's code.

Usage: vector_reference.py <address> <port> <shown.txt>

Reads the waveform samples of a simulated analyser (":SYSTem:QWDAta:SAMPle?", one hex block), finds each
element's fundamental phasors of voltage and current with numpy's FFT, and from them the angles, unbalance
and phase differences that the two diagrams should show: graph 0 is group A (elements 1-3, wired 3P4W),
graph 1 group B (elements 4-6, wired 3V3A). The display's side (shown.txt) holds lines
"graph <g> text <read-out line>" (UTF-8, as the module holds its texts) and "graph <g> trace <name> <degrees> <magnitude>".
Prints one line per check and ends with 1 when any differs.
"""
import re
import socket
import struct
import sys

import numpy as np

GROUPS = {0: ([0, 1, 2], False), 1: ([3, 4, 5], True)}  # elements, voltages drawn as a triangle


def read_samples(address, port):
    with socket.create_connection((address, port), timeout=10) as link:
        link.sendall(b":SYSTem:QWDAta:SAMPle?\n")
        reply = b""
        while not reply.endswith(b"\n"):
            chunk = link.recv(65536)
            if not chunk:
                break
            reply += chunk
    text = reply.decode("ascii").strip()
    digits = int(text[0])
    length = int(text[1 : 1 + digits])
    block = bytes.fromhex(text[1 + digits : 1 + digits + length])
    count, _flag, rate = struct.unpack_from("<III", block, 4)
    values = np.frombuffer(block, dtype="<f8", offset=20)
    channels = len(values) // count
    traces = values[: channels * count].reshape(channels, count)
    return traces, rate


def fundamentals(traces):
    """Complex rms phasors (voltage, current) of each channel at the voltage's strongest non-DC line."""
    u, i = [], []
    for trace in traces:
        volts, amps = trace[0::2], trace[1::2]
        n = len(volts)
        spectrum_u = np.fft.rfft(volts)
        line = 1 + int(np.argmax(np.abs(spectrum_u[1:])))
        u.append(spectrum_u[line] * np.sqrt(2) / n)
        i.append(np.fft.rfft(amps)[line] * np.sqrt(2) / n)
    return np.array(u), np.array(i)


def expected(u, i):
    """Per graph: {read-out name: value} and {trace name: (degrees, magnitude)}."""
    out = {}
    a = np.exp(2j * np.pi / 3)
    for graph, (elements, triangle) in GROUPS.items():
        first = elements[0]
        phi_u = np.degrees(np.angle(u[elements]))
        phi_i = np.degrees(np.angle(i[elements]))
        lead_u = phi_u[0] - phi_u  # how far each voltage lags the group's first voltage
        lead_i = phi_u[0] - phi_i
        lines, traces = {}, {}
        for j in range(1, len(elements)):
            lines["φU%d-U%d" % (first + 1, elements[j] + 1)] = np.mod(lead_u[j], 360)
        for j in range(len(elements)):
            lines["φU%d-I%d" % (first + 1, elements[j] + 1)] = np.mod(lead_i[j], 360)
        base = lead_i[0] if triangle else 0.0
        for j, e in enumerate(elements):
            traces["U%d" % (e + 1)] = (np.mod(lead_u[j] - base, 360), abs(u[e]))
            traces["I%d" % (e + 1)] = (np.mod(lead_i[j] - base, 360), abs(i[e]))
        v = u[elements]
        if triangle:
            # Line voltages close a triangle whatever their angles: the one with these three magnitudes as
            # its sides, whose symmetric components give the unbalance (negative over positive sequence;
            # the triangle's orientation only swaps the two).
            sides = np.abs(v)
            x = (sides[0] ** 2 + sides[2] ** 2 - sides[1] ** 2) / (2 * sides[0])
            corner = complex(x, np.sqrt(sides[2] ** 2 - x**2))
            closed = np.array([sides[0], corner - sides[0], -corner])
            positive = abs(closed[0] + a * closed[1] + a * a * closed[2])
            negative = abs(closed[0] + a * a * closed[1] + a * closed[2])
            lines["NegUn"] = min(positive, negative) / max(positive, negative) * 100
        else:
            zero = np.sum(v) / 3
            positive = (v[0] + a * v[1] + a * a * v[2]) / 3
            negative = (v[0] + a * a * v[1] + a * v[2]) / 3
            lines["ZeroUn"] = abs(zero) / abs(positive) * 100
            lines["NegUn"] = abs(negative) / abs(positive) * 100
        out[graph] = (lines, traces)
    return out


def read_shown(path):
    shown = {0: ({}, {}), 1: ({}, {})}
    with open(path, "rb") as f:
        for raw in f:
            line = raw.decode("utf-8").rstrip("\n")
            m = re.match(r"graph (\d) text (\S+)\s+=\s+(\S+)", line)
            if m:
                shown[int(m.group(1))][0][m.group(2)] = m.group(3)
                continue
            m = re.match(r"graph (\d) trace (\S+) (\S+) (\S+)$", line)
            if m:
                shown[int(m.group(1))][1][m.group(2)] = (float(m.group(3)), float(m.group(4)))
    return shown


def main():
    address, port, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    traces, _rate = read_samples(address, port)
    u, i = fundamentals(traces)
    reference = expected(u, i)
    shown = read_shown(path)
    failed = 0
    for graph in GROUPS:
        lines, phasors = reference[graph]
        shown_lines, shown_traces = shown[graph]
        for name, value in lines.items():
            text = shown_lines.get(name)
            try:
                ok = text is not None and abs(float(text) - value) <= 0.0015
            except ValueError:
                ok = False
            failed += 0 if ok else 1
            print("%s graph %d %s shown %s reference %.4f" % ("ok" if ok else "DIFFERS", graph, name, text, value))
        for name, (degrees, magnitude) in phasors.items():
            got = shown_traces.get(name)
            ok = (
                got is not None
                and abs((got[0] - degrees + 180) % 360 - 180) <= 0.001
                and abs(got[1] - magnitude) <= 1e-4 * magnitude
            )
            failed += 0 if ok else 1
            print(
                "%s graph %d trace %s shown %s reference %.4f deg %.4f"
                % ("ok" if ok else "DIFFERS", graph, name, got, degrees, magnitude)
            )
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
