#!/usr/bin/python3
"""Prints the stored cover value of a registry file, one string a line, read with struct as UTF-16LE.

Usage: read_cover_value.py <registry.ini>
The first line is the value's size in bytes; then the strings in their stored order (each ended by one
U+0000), until the closing U+0000. A value whose bytes after the closing U+0000 are not all zero prints
"dirty tail".
"""
import struct
import sys


def main(path):
    raw = None
    with open(path, encoding='utf-8') as f:
        for line in f:
            name, _, value = line.strip().partition('=')
            if name.strip().lower() == 'report_info_cfg' and value.startswith('hex:'):
                raw = bytes.fromhex(value[4:])
    if raw is None:
        print('missing')
        return
    print(len(raw))
    units = struct.unpack('<%dH' % (len(raw) // 2), raw)
    strings, current, i = [], [], 0
    while i < len(units):
        u = units[i]
        if u == 0:
            if not current and len(strings) == 11:
                break
            strings.append(struct.pack('<%dH' % len(current), *current).decode('utf-16-le'))
            current = []
        else:
            current.append(u)
        i += 1
    if any(units[i + 1:]):
        print('dirty tail')
    for s in strings:
        print(s)


main(sys.argv[1])
