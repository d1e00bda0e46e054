#!/usr/bin/python3
"""A reference rating of a lift to VDI 4707, written from the guideline's tables on its own.

Usage: vdi4707_ref.py key=value ...  (Q, v, H, trip_wh, standby_w, usage_mode, category, trips,
distance, load_mode, car_mode, lift_kind)
Prints one "name value" line per result, limits as "limit_<category>_<class>". Hours, load, speed and
height are single-precision numbers as the settings hold them; the rest is double.
"""
import sys

import numpy as np

STANDBY_W = [50.0, 100.0, 200.0, 400.0, 800.0, 1600.0]  # classes A..F, G above
TRAVEL = [0.56, 0.84, 1.26, 1.89, 2.80, 4.20]  # mWh/(kg*m)
# usage category: running hours a day, band (lower exclusive, upper inclusive)
CATEGORIES = {1: (0.2, 0.0, 0.3), 2: (0.5, 0.3, 1.0), 3: (1.5, 1.0, 2.0), 4: (3.0, 2.0, 4.5),
              5: (6.0, 4.5, 24.0)}
REFERENCE_DISTANCE_M = 1800.0  # the trip energy is counted over this daily distance


def klass(value, limits):
    for j, limit in enumerate(limits):
        if value <= limit:
            return j
    return len(limits)


def main():
    a = dict(arg.split('=', 1) for arg in sys.argv[1:])
    f32 = np.float32
    q = f32(a.get('Q', 630))
    v = f32(a.get('v', 1))
    h = f32(a.get('H', 12))
    trip = float(a.get('trip_wh', 10.8))
    standby = float(a.get('standby_w', 40))
    mode = int(a.get('usage_mode', 0))
    category = int(a.get('category', 1))
    if mode == 1:
        hours = f32(float(a.get('trips', 200)) * float(f32(a.get('distance', 6))) / float(v) / 3600.0)
        category = 0
        if hours == 0:
            category = 1
        for k, (_, lo, hi) in CATEGORIES.items():
            if f32(lo) < hours <= f32(hi):
                category = k
                break
    print('category', category)
    if category == 0:
        return
    k_load = f32(1.0)
    if int(a.get('load_mode', 0)) == 1 and int(a.get('car_mode', 0)) == 0:
        k_load = {0: f32(0.7), 1: f32(1.2)}.get(int(a.get('lift_kind', 0)), f32(1.0))
    specific = float(k_load) * trip * 1000.0 / (2.0 * float(q) * float(h))
    run_h = float(f32(CATEGORIES[category][0]))
    standby_h = float(f32(24.0 - CATEGORIES[category][0]))
    distance = float(f32(run_h * float(v) * 3600.0))
    run_day = specific * REFERENCE_DISTANCE_M * float(q) / 1000.0
    standby_day = standby_h * standby
    total_day = run_day + standby_day
    total_specific = total_day * 1000.0 / (float(q) * distance)
    hours = np.array([float(f32(CATEGORIES[k][0])) for k in range(1, 6)])
    standby_hours = np.array([float(f32(24.0 - CATEGORIES[k][0])) for k in range(1, 6)])
    sb = np.array(STANDBY_W + [STANDBY_W[-1]])
    tr = np.array(TRAVEL + [TRAVEL[-1]])
    limits = (np.outer(standby_hours, sb) * 1000.0 /
              (float(q) * float(v) * hours[:, None] * 3600.0) + tr[None, :])
    overall = klass(total_specific, list(limits[category - 1][:6]))
    print('load_factor %.17g' % k_load)
    print('specific_travel %.17g' % specific)
    print('travel_class', klass(specific, TRAVEL))
    print('standby_class', klass(standby, STANDBY_W))
    print('running_hours %.17g' % run_h)
    print('distance %.17g' % distance)
    print('running_energy %.17g' % run_day)
    print('standby_hours %.17g' % standby_h)
    print('standby_energy %.17g' % standby_day)
    print('total_energy %.17g' % total_day)
    print('total_specific %.17g' % total_specific)
    print('yearly %.17g' % (total_day * 365.0 / 1000.0))
    print('overall_class', overall)
    for c in range(5):
        for j in range(7):
            print('limit_%d_%d %.17g' % (c + 1, j, limits[c][j]))


main()
