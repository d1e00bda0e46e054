#!/usr/bin/python3
"""Writes a recording for the history reader's tests with Python's own sqlite3 module.

Usage: write_recording.py <folder> <meta name> <rate> <frame length> <channel>...
A meta name "@<ISO time>.<ext>" is named after that time (1601-epoch microseconds).
A channel is idx:file:coefficient:codes, codes being ramp<N> (i % 65536), const<V>x<N>, or a comma list.
Triggers and zeros: append |t<s>,<s>... and |z<s>,<s>... to a channel.
"""
import datetime
import os
import sqlite3
import struct
import sys


def codes_of(text):
    if text.startswith("ramp"):
        return [i % 65536 for i in range(int(text[4:]))]
    if text.startswith("const"):
        v, n = text[5:].split("x")
        return [int(v)] * int(n)
    return [int(c) for c in text.split(",")] if text else []


def write_channel(path, codes, frame_length, triggers, zeros):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE frame(first INTEGER PRIMARY KEY, codes BLOB)")
    db.execute("CREATE TABLE block(first INTEGER PRIMARY KEY, maxima BLOB, minima BLOB)")
    db.execute("CREATE TABLE trigger(n INTEGER PRIMARY KEY, sample INTEGER)")
    db.execute("CREATE TABLE zero(n INTEGER PRIMARY KEY, sample INTEGER)")
    for first in range(0, len(codes), frame_length):
        part = codes[first:first + frame_length]
        db.execute("INSERT INTO frame VALUES(?, ?)", (first, struct.pack("<%dH" % len(part), *part)))
    blocks = [codes[i:i + 128] for i in range(0, len(codes), 128)]
    maxima = [max(b) for b in blocks]
    minima = [min(b) for b in blocks]
    per_row = 64
    for first in range(0, len(blocks), per_row):
        hi = maxima[first:first + per_row]
        lo = minima[first:first + per_row]
        db.execute("INSERT INTO block VALUES(?, ?, ?)",
                   (first, struct.pack("<%dH" % len(hi), *hi), struct.pack("<%dH" % len(lo), *lo)))
    db.executemany("INSERT INTO trigger VALUES(?, ?)", list(enumerate(triggers)))
    db.executemany("INSERT INTO zero VALUES(?, ?)", list(enumerate(zeros)))
    db.commit()
    db.close()


def main():
    folder, meta, rate, frame_length = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    os.makedirs(folder, exist_ok=True)
    if meta.startswith("@"):
        # "@2017-04-21T07:29:11.ext": the stem is that UTC time in microseconds since 1601-01-01.
        stamp, ext = meta[1:].split(".", 1)
        delta = datetime.datetime.fromisoformat(stamp) - datetime.datetime(1601, 1, 1)
        meta = "%d.%s" % ((delta.days * 86400 + delta.seconds) * 1000000, ext)
    path = os.path.join(folder, meta)
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE recording(first INTEGER, second INTEGER, rate INTEGER)")
    db.execute("CREATE TABLE channel(idx INTEGER, file TEXT, coefficient REAL)")
    db.execute("INSERT INTO recording VALUES(?, ?, ?)", (11, 22, rate))
    for spec in sys.argv[5:]:
        parts = spec.split("|")
        # A name may hold colons itself: the index comes first, coefficient and codes last.
        idx, rest = parts[0].split(":", 1)
        name, coefficient, codes = rest.rsplit(":", 2)
        triggers = zeros = []
        for extra in parts[1:]:
            values = [int(v) for v in extra[1:].split(",") if v]
            if extra[0] == "t":
                triggers = values
            else:
                zeros = values
        db.execute("INSERT INTO channel VALUES(?, ?, ?)", (int(idx), name, float(coefficient)))
        if codes != "none":
            write_channel(os.path.join(folder, name), codes_of(codes), frame_length, triggers, zeros)
    db.commit()
    db.close()


main()
