#!/usr/bin/python3
"""Writes a harmonic test's settings file (.cfg_3_2): one 608-byte settings block, little-endian, laid out
field by field here apart from the C++ codec.

Usage: make_cfg.py OUT [--class 0..3] [--time seconds] [--units 1,2,...] [--power-range 0|1]
                       [--wiring 0|1] [--set-fundamental A,A,...] [--power-factor x] [--rated-power W]
                       [--model NAME] [--start-time seconds]
"""

import argparse
import struct


def block(args):
    b = bytearray(608)
    model = args.model.encode('utf-16-le')[:30]
    b[0:len(model)] = model
    struct.pack_into('<ii', b, 32, args.wiring, 1)  # wiring, PLL source I1
    for u in args.units:
        struct.pack_into('<i', b, 40 + 4 * (u - 1), 1)
    for u in range(7):
        at = 80 + 64 * u
        # 300 V range, 30 A range (index 5), sensor off, ratio 1, filters off, scaling off, ratios 1
        struct.pack_into('<iIdiifiiiiifffI', b, at, 6, 0, 30.0, 5, 0, 1.0, 0, 0, 0, 0, 0, 1.0, 1.0, 1.0, 0)
    struct.pack_into('<iiiiii', b, 528, 0, args.klass, 0, args.power_range, 0, 1 if args.set_fundamental else 0)
    fundamentals = args.set_fundamental or [1.0] * 7
    for u in range(7):
        struct.pack_into('<f', b, 552 + 4 * u, fundamentals[u] if u < len(fundamentals) else 1.0)
    struct.pack_into('<f', b, 580, args.power_factor)
    struct.pack_into('<if', b, 584, 1 if args.rated_power else 0, args.rated_power or 50.0)
    struct.pack_into('<iiq', b, 592, args.time, 0, args.start_time)
    return bytes(b)


def main():
    p = argparse.ArgumentParser()
    p.add_argument('out')
    p.add_argument('--class', dest='klass', type=int, default=0)
    p.add_argument('--time', type=int, default=20)
    p.add_argument('--units', type=lambda s: [int(x) for x in s.split(',')], default=[1])
    p.add_argument('--power-range', type=int, default=0)
    p.add_argument('--wiring', type=int, default=0)
    p.add_argument('--set-fundamental', type=lambda s: [float(x) for x in s.split(',')], default=None)
    p.add_argument('--power-factor', type=float, default=1.0)
    p.add_argument('--rated-power', type=float, default=None)
    p.add_argument('--model', default='QW760')
    p.add_argument('--start-time', type=int, default=0)
    args = p.parse_args()
    with open(args.out, 'wb') as f:
        f.write(block(args))


if __name__ == '__main__':
    main()
