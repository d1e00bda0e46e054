#!/usr/bin/python3
"""Reads one frame of a harmonic test file (.ihd_3_2) apart from the C++ code and prints the real-time
view's tables for the first enabled unit as LiveViewDemo's --dump prints them: the nine rows of the
readings table (label, value, label, value), then the forty rows of the harmonic table (order, current,
voltage), cells separated by tabs.

Usage: realtime_ref.py FILE.ihd_3_2 FRAME        (FRAME counts from 1)
"""
import math
import struct
import sys

HEADER, SETTINGS, UNIT_FRAME = 3176, 2568, 4136
CLASSES = ['A类设备', 'B类设备', 'C类设备', 'D类设备']
VOLTAGE_RANGES = ['0.3V', '1V', '3V', '10V', '30V', '100V', '300V', '1000V']

data = open(sys.argv[1], 'rb').read()
frame = int(sys.argv[2])


def i32(at):
    return struct.unpack_from('<i', data, at)[0]


def f32(at):
    return struct.unpack_from('<f', data, at)[0]


def f64(at):
    return struct.unpack_from('<d', data, at)[0]


def value(fmt, v):
    return '------' if not math.isfinite(v) else fmt % v


flags = [i32(SETTINGS + 40 + 4 * k) for k in range(7)]
n = sum(1 for f in flags if f == 1)
channel = flags.index(1) + 1
start = HEADER + (frame - 1) * n * UNIT_FRAME
a = 41
second = start + n * (8 + 32 * a)
power = start + 2 * n * (8 + 32 * a)
summary = power + n * (8 + 32 * a)  # the power array holds one entry per order too


def harmonic(m, k):
    return f64(start + 8 * n + 32 * m + 8 * k)


def pqs(k):
    return f64(power + 8 * n + 32 * 1 + 8 * k)


def s(k):
    return f64(summary + 8 * k)


unit = SETTINGS + 80 + 64 * (channel - 1)
rng = VOLTAGE_RANGES[min(max(i32(unit), 0), 7)] + '/' + (('%0.4fV' if i32(unit + 20) else '%0.4fA') % f64(unit + 8))
std = SETTINGS + 528
set_fund = i32(std + 20) == 1
rows = [
    ('分析标准', 'IEC61000-3-2', 'THC', value('%.4f A', s(7))),
    ('设备类型', CLASSES[min(max(i32(std + 4), 0), 3)], 'POHC', value('%.4f A', s(8))),
    ('有功功率', value('%.4f W', abs(pqs(0))), 'THDV', value('%.4f %%', s(0))),
    ('无功功率', value('%.4f var', abs(pqs(1))), 'THDC', value('%.4f %%', s(5))),
    ('视在功率', value('%.4f VA', abs(pqs(2))), 'PWHD', value('%.4f %%', s(6))),
    ('功率因数', value('%.4f', s(9)), '量程', rng),
    ('畸变因数', value('%.4f %%', s(4)), '设定功率因数', value('%.4f', f32(std + 52)) if set_fund else '------'),
    ('感性负载', value('%.4f', s(1)), '设定额定功率',
     value('%.4f W', f32(std + 60)) if i32(std + 56) == 1 else '------'),
    ('无功补偿', value('%.4f', s(2)), '设定基波电流',
     value('%.4f A', f32(std + 24 + 4 * (channel - 1))) if set_fund else '------'),
]
for row in rows:
    print('\t'.join(row))
for m in range(1, 41):
    print('%d\t%s\t%s' % (m, value('%.6f', harmonic(m, 1)), value('%.6f', harmonic(m, 0))))
