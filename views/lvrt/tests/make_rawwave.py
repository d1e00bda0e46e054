#!/usr/bin/python3
"""Writes a raw-wave CSV recording in the instrument's layout: a three-phase 50 Hz grid at 20 us a row with a
voltage dip, a reactive current fed during the dip and the active power coming back at a ramp afterwards.

Usage: make_rawwave.py <out.csv> [--seconds S] [--dip start,length,residual%] [--iq A] [--q-delay ms]
                       [--p-ramp %/s] [--phase-v V] [--current A] [--lead-in rows] [--return %]

The second and third phase are stored in CH3 and CH2 (currents in CH6 and CH5), as the instrument does.
--return gives the share of the voltage the grid comes back to after the dip (100 by default).
The first --lead-in rows repeat the instrument's first U value, as it does before its own computation runs.
"""
import argparse

import numpy as np

ap = argparse.ArgumentParser()
ap.add_argument("out")
ap.add_argument("--seconds", type=float, default=2.6)
ap.add_argument("--dip", default="1.0,0.5,20")
ap.add_argument("--iq", type=float, default=10.0)
ap.add_argument("--q-delay", type=float, default=30.0)
ap.add_argument("--p-ramp", type=float, default=100.0)
ap.add_argument("--phase-v", type=float, default=230.0)
ap.add_argument("--current", type=float, default=10.0)
ap.add_argument("--lead-in", type=int, default=100)
ap.add_argument("--point-count", type=int, default=None)
ap.add_argument("--return", dest="back", type=float, default=100.0)
args = ap.parse_args()

dt = 2e-5
n = int(round(args.seconds / dt))
t = np.arange(n) * dt
start, length, residual = (float(x) for x in args.dip.split(","))
res = residual / 100.0
end = start + length
in_dip = (t >= start) & (t < end)
scale = np.where(in_dip, res, np.where(t >= end, args.back / 100.0, 1.0))
# The active current stays while the voltage is low (the power falls with it); after the dip it restarts
# from the power of the dip and rises at the ramp, ending a little above the power before the dip.
ip = np.full(n, args.current)
after = t >= end
ip[after] = args.current * np.minimum(res + args.p_ramp / 100.0 * (t[after] - end), 1.005)
iq = np.where((t >= start + args.q_delay / 1000.0) & (t < end), args.iq, 0.0)

w = 2 * np.pi * 50.0
shift = [0.0, -2 * np.pi / 3, 2 * np.pi / 3]
u = [np.sqrt(2) * args.phase_v * scale * np.cos(w * t + s) for s in shift]
# Reactive current lags its voltage by a quarter period.
i = [np.sqrt(2) * (ip * np.cos(w * t + s) + iq * np.sin(w * t + s)) for s in shift]

v1 = np.sqrt(3) * args.phase_v * scale
p = 3 * args.phase_v * scale * ip
q = 3 * args.phase_v * scale * iq
s_ = np.hypot(p, q)
pf = p / s_
u_col = v1.copy()
u_col[: args.lead_in] = 0.0

cols = np.column_stack([t, u[0], u[2], u[1], i[0], i[2], i[1], u_col, p, q, ip, iq, pf, s_])
with open(args.out, "w", newline="") as f:
    f.write('"Raw Wave Data"\r\n')
    f.write('"Model","QW750"\r\n')
    f.write('"Time","CH1","CH2","CH3","CH4","CH5","CH6","U","P","Q","IP","IQ","PF","S"\r\n')
    f.write('"PointCount",%d\r\n' % (args.point_count if args.point_count is not None else n))
    f.write('"Start","2026/12/20 00:00:00"\r\n')
    f.write('"Channels",6\r\n')
    f.write('"Frequency",50\r\n')
    f.write('"SampleInterval",%g\r\n' % dt)
    f.write('"Offset",0\r\n')
    f.write('"Data"\r\n')
    np.savetxt(f, cols, fmt="%.7g", delimiter=",", newline="\r\n")
