#!/usr/bin/python3
"""The ride-through evaluation of a raw-wave CSV recording, written apart from the C++ analysis as its
reference: cycle RMS values and powers, the positive sequence from each cycle's own FFT, the dip marks,
the reactive-current response and the active-power recovery. Prints name=value lines: by default the
automatic search's figures.

With --evaluated it prints the figures the report and LvrtRun print instead: the evaluation of the automatic
marks (the pre-dip window ends at the last full-voltage record before the dip, the after-dip window starts at
the first one after it; the recovery speed is the rise of the positive-sequence power between the recovery's
marks over the power before the dip and the recovery's time; the duration runs from the dip's start), then,
as LvrtRun does, the search's own figures where it reckons otherwise as Search.<name> lines.
Figures measured from a dip that was not found are printed empty, and so are those measured to the voltage's
return (its time, the duration, the after-dip means) when a dip closed but the voltage never came back to
99 % of the first record's, and those of the reactive current where the voltage was too low to split the
current (reactive_unmeasured=1). A power that never got back to its target within the recording prints
power_short=1 and its recovery's figures followed by " 未恢复".

With --records N the CSV holds the samples of a recording of record files of N samples each (the
simulator's raw-wave twin of a 20 ms recording of 500 samples a record, --records 500), judged at the
positions a record file's analysis takes.

Usage: lvrt_ref.py <file.csv> --rate-u V --rate-p kW --rate-q A --drop-u V [--heavy] [--evaluated]
                   [--records N]
"""
import argparse
import math

import numpy as np

BLOCK = 500  # rows gathered before a block is evaluated
CYCLE = 1000  # rows of one 50 Hz cycle
STEP = 50  # rows between two analysis positions
ROWS_PER_S = 100 * BLOCK
MEASURABLE = 1.0  # V between lines: the smallest positive-sequence voltage whose phase is measured

ap = argparse.ArgumentParser()
ap.add_argument("csv")
ap.add_argument("--rate-u", type=float, required=True)
ap.add_argument("--rate-p", type=float, required=True)
ap.add_argument("--rate-q", type=float, required=True)
ap.add_argument("--drop-u", type=float, required=True)
ap.add_argument("--heavy", action="store_true")
ap.add_argument("--evaluated", action="store_true")
ap.add_argument("--records", type=int, default=0, metavar="N")
args = ap.parse_args()

NAMES = ['"CH1"', '"CH2"', '"CH3"', '"CH4"', '"CH5"', '"CH6"', '"U"', '"P"', '"Q"', '"IP"', '"IQ"', '"PF"', '"S"']


def number(text):
    s = text.lstrip()
    if (len(s) > 0 and s[0].isdigit()) or (len(s) > 1 and s[1].isdigit()):
        # the longest leading run that is a number
        for k in range(len(s), 0, -1):
            try:
                return float(s[:k])
            except ValueError:
                pass
        return 0.0
    if s.startswith("------"):
        return 92345679872.0
    if s.startswith(("ERROR", "---OF-", "---OL-", "NAN")):
        return 82345680896.0
    return 0.0


with open(args.csv, "rb") as f:
    lines = f.read().split(b"\n")
if lines and lines[-1] == b"":
    lines.pop()
header = lines[2].decode().rstrip("\r").split(",") if len(lines) > 2 else []
column = {}
for c, name in enumerate(header[:32]):
    column[c] = NAMES.index(name) + 1 if name in NAMES else 0
rows = []
for raw in lines[10:]:
    text = raw.decode()
    # fields are closed by ',' or CR; text after the last one is not a field
    parts = text.replace("\r", ",").split(",")[:-1]
    rec = [0.0] * 14
    for c, field in enumerate(parts[:32]):
        k = column.get(c, 0)
        if k < 14:
            rec[k] = number(field)
    rows.append(rec)
data = np.array(rows, dtype=float).reshape(-1, 14)



def cycle_length(b, nominal):
    """The samples of one cycle of the wave b: the distance between a zero crossing and the next but one,
    the first within 10 % of the nominal (a crossing is the first sample after a change of sign, or a zero);
    the nominal when there is none."""
    crossings = [i for i in range(1, len(b)) if b[i - 1] * b[i] <= 0]
    for c0, c2 in zip(crossings, crossings[2:]):
        if 0.9 * nominal < c2 - c0 < 1.1 * nominal:
            return c2 - c0
    return nominal


if args.records:
    # The rows are the samples of a recording of record files of N samples (10 ms) each, on the same
    # instants: a record analysis measures the cycle on the first phase's voltage of the first four records,
    # then looks at every 100th sample from the second record's first (the first three records fill its
    # window of three records); a position's time is its first sample's.
    N = args.records
    acc = data
    CYCLE = cycle_length(acc[:4 * N, 1], 2 * N)
    positions = [(s, s / (100.0 * N)) for s in range(N, (len(acc) // N - 2) * N, 100)]
else:
    # The recording starts at the first row whose U differs from the first row's; blocks of 500 rows,
    # positions every 50 rows from the first of the third block on.
    first_u = data[0, 7] if len(data) else 0.0
    differs = np.nonzero(data[:, 7] != first_u)[0]
    acc = data[differs[0]:] if len(differs) else data[:0]
    blocks = len(acc) // BLOCK
    positions = [((b - 3) * BLOCK + pos, ((b - 3) * BLOCK + pos) / ROWS_PER_S)
                 for b in range(3, blocks + 1) for pos in range(0, BLOCK, STEP)]
# Phases: CH1, CH3, CH2 and their currents CH4, CH6, CH5.
volt = acc[:, [1, 3, 2]].T
curr = acc[:, [4, 6, 5]].T

a = complex(math.cos(2 * math.pi / 3), math.sin(2 * math.pi / 3))
seq = []  # (Time, UPos, PPos, QPos, IqPos)
half = []  # (Time, U[3], I[3], PTotal)
for s, t in positions:
    # fundamental phasors (peak) of each phase from the cycle's FFT
    V = [2 * np.fft.rfft(volt[k, s:s + CYCLE])[1] / CYCLE for k in range(3)]
    I = [2 * np.fft.rfft(curr[k, s:s + CYCLE])[1] / CYCLE for k in range(3)]
    v1 = (V[0] + a * V[1] + a * a * V[2]) / 3
    i1 = (I[0] + a * I[1] + a * a * I[2]) / 3
    power = 1.5 * v1 * np.conj(i1)
    P, Q = power.real, power.imag
    upos = abs(v1) / math.sqrt(2) * math.sqrt(3)
    ipos = abs(i1) / math.sqrt(2)
    # The reactive current: the part of the positive-sequence current across the positive-sequence
    # voltage, from the two phasors' angles. Below 1 V between lines the voltage has no phase to
    # measure it against: not measurable (NaN).
    if upos >= MEASURABLE:
        iq = ipos * math.sin(np.angle(v1) - np.angle(i1))
    else:
        iq = math.nan
    seq.append((t, upos, P, Q, iq))
    w = slice(s, s + CYCLE // 2)
    urms = [math.sqrt(np.mean(volt[k, w] ** 2)) for k in range(3)]
    irms = [math.sqrt(np.mean(curr[k, w] ** 2)) for k in range(3)]
    ptot = sum(float(np.mean(volt[k, w] * curr[k, w])) for k in range(3))
    half.append((t, urms, irms, ptot))

out = {}
T = [r[0] for r in seq]
UP = [r[1] for r in seq]
u0 = UP[0] if UP else 0.0

# Dips: runs below the threshold; the longest is evaluated; the voltage is back at the first full-voltage
# record from that dip's end.
dips, open_at, before_end = [], None, 0.0
for k, (t, up) in enumerate(zip(T, UP)):
    if up < args.drop_u:
        if open_at is None:
            open_at = t
        if before_end == 0.0:
            for q in range(k - 1, 0, -1):
                if UP[q] > 0.99 * u0:
                    before_end = T[q]
                    break
    elif open_at is not None:
        dips.append((open_at, t))
        open_at = None
dip_start = dip_end = recovery = 0.0
if dips:
    dip_start, dip_end = max(dips, key=lambda d: (d[1] - d[0], -d[0]))
    for t, up in zip(T, UP):
        if t >= dip_end and up >= 0.99 * u0:
            recovery = t
            break


def mean_over(series, lo, hi, value):
    vals = [value(r) for r in series if lo <= r[0] <= hi]
    return sum(vals) / len(vals) if vals else 0.0


def means(before_end, recovery):
    windows = {"BeforeDrop": (0.0, before_end), "Between": (dip_start, dip_end),
               "AfterDrop": (recovery, 999999.0)}
    for name, (lo, hi) in windows.items():
        for k, ph in enumerate("abc"):
            out[name + "U" + ph] = mean_over(half, lo, hi, lambda r: r[1][k])
            out[name + "I" + ph] = mean_over(half, lo, hi, lambda r: r[2][k])
        u1 = {"BeforeDrop": "BeforeDropU1", "Between": "OnDropU1", "AfterDrop": "AfterDropU1"}[name]
        out[u1] = mean_over(seq, lo, hi, lambda r: r[1])
        out[name + "P"] = mean_over(seq, lo, hi, lambda r: r[2])
        out[name + "Q"] = mean_over(seq, lo, hi, lambda r: r[3])


means(before_end, recovery)

# Reactive support: runs of IqPos at or above the threshold after the dip start; a run still open when the
# voltage is back ends there. The runs are merged from the first start to the last end. Without a return of
# the voltage nothing ends a run but the current falling: a run still open when the recording ends has a
# start (the response) and no end.
runs = []
returned = dips and recovery > 0
stop_at = recovery if returned else math.inf
if args.rate_q != 0 and seq and 0 <= dip_start <= T[-1]:
    cur = None
    for k, r in enumerate(seq):
        t, iqv = r[0], r[4]
        if iqv >= args.rate_q and t > dip_start:
            if cur is None:
                cur = {"start": t, "max": iqv}
            cur["max"] = max(cur["max"], iqv)
            if t >= stop_at:
                cur["end"] = t
                runs.append(cur)
                cur = None
                break
        elif cur is not None:
            cur["end"] = t
            runs.append(cur)
            cur = None
    if cur is not None:
        cur["end"] = None
        runs.append(cur)
q_start = q_end = q_window_end = q_delay = q_ave = q_max = 0.0
window_end_found = True
if runs and runs[-1]["end"] is None:
    window_end_found = False
    runs[-1]["end"] = 0.0
if runs:
    q_end = runs[0]["start"]
    q_window_end = runs[-1]["end"]
    q_delay = q_end - dip_start
    q_start = dip_start
    q_max = runs[0]["max"]
    inside = [r[4] for r in seq if q_end < r[0] < q_window_end]
    q_ave = sum(inside) / len(inside) if inside else -99999999.0


def unmeasured(lo, hi):
    """Whether a record with lo < Time <= hi has no measurable reactive current."""
    return any(math.isnan(r[4]) for r in seq if lo < r[0] <= hi)


# Active-power recovery over the half cycles: the target is the largest total power up to the end of the
# dip, the start the first half cycle at the dip end.
target, start = 0.0, 0
for k, r in enumerate(half):
    target = r[3] if k == 0 else max(target, r[3])
    if r[0] >= dip_end:
        start = k
        break
p_start = p_end = p_time = p_speed = 0.0
if half:
    reached = next((k for k in range(start + 1, len(half)) if half[k][3] >= target), None)
    last = reached if reached is not None else len(half) - 1
    p_start, p_end = half[start][0], half[last][0]
    p_time = p_end - p_start
    base = half[start][3] if reached is not None else target
    p_speed = (half[last][3] - half[start][3]) * 100 / (base * p_time) if base and p_time else -99999999.0
# The power never got back: the recovery ends at the recording's last half cycle, below its target.
power_short = bool(half) and p_end >= half[-1][0] and half[-1][3] < target

out.update({
    "BeforeDropEnd": before_end, "StartLowTime": dip_start, "EndLowTime": dip_end, "AfterDropStart": recovery,
    "QRespondStart": dip_start if not args.heavy else before_end, "QRespondEnd": q_end,
    "IQWindowEnd": q_window_end, "PRestoreStart": p_start, "PRestoreEnd": p_end, "RateU": args.rate_u,
    "P": args.rate_p * 1000, "DropDownU": args.drop_u, "IQRespondAve": q_ave, "IQRespondMax": q_max,
    "QRespondTime": q_delay, "PRestoreTime": p_time, "PRespondSpeed": p_speed, "KeepTimes": recovery - before_end,
})
empty = set()
found = dip_start > 0 and dip_end > dip_start
if not found:
    # the after-dip means are the whole recording's
    empty = {k for k in out if not k.startswith("AfterDrop") or k == "AfterDropStart"} - {"RateU", "P", "DropDownU"}
# The search's own figures where it reckons otherwise, printed as Search.<name> with --evaluated.
SEARCHED = ("BeforeDropEnd", "AfterDropStart", "KeepTimes", "IQRespondAve", "IQRespondMax", "PRespondSpeed")
search = {k: out[k] for k in SEARCHED}
if args.evaluated and found:
    q_start = out["QRespondStart"]
    after = recovery
    for k in range(1, len(seq)):
        t, up = T[k], UP[k]
        if up > 0.99 * u0 and t < dip_start:
            before_end = t
        if up > 0.99 * u0 and t > dip_end:
            after = t
            break
    means(before_end, after)

    def first_at(t):
        return next((r for r in seq if t <= r[0]), seq[-1])

    rise = first_at(p_end)[2] - first_at(p_start)[2]
    p_time = p_end - p_start
    base = out["BeforeDropP"]
    out.update({"BeforeDropEnd": before_end, "AfterDropStart": after, "PRestoreTime": p_time,
                "PRespondSpeed": rise * 100 / (base * p_time) if base and p_time else -99999999.0,
                "KeepTimes": after - dip_start})
    if q_end > 0:
        inside = [r[4] for r in seq if q_end < r[0] < q_window_end]
        out["IQRespondAve"] = sum(inside) / len(inside) if inside else -99999999.0
        out["IQRespondMax"] = max([seq[0][4]] + inside)
        out["QRespondTime"] = q_end - q_start
if found and not returned:
    # no after-dip window and no end of the disturbance
    empty |= {k for k in out if k.startswith("AfterDrop")} | {"KeepTimes"}
if found and q_end == 0:
    empty |= {"QRespondEnd", "IQWindowEnd", "IQRespondAve", "IQRespondMax", "QRespondTime"}
if found and q_end > 0 and not window_end_found:
    empty |= {"IQWindowEnd", "IQRespondAve", "IQRespondMax"}
# Where the voltage was gone the reactive current was not measured: before the response (or, without one,
# anywhere in the dip) nothing of it is known; during the support, its length, mean and largest value.
q_from = out["QRespondStart"]
q_from = min(q_from, dip_start) if q_from > 0 else dip_start
response_unmeasured = found and unmeasured(q_from, q_end if q_end > 0 else dip_end)
support_unmeasured = found and q_end > 0 and q_window_end > q_end and unmeasured(q_end, q_window_end)
if response_unmeasured:
    empty |= {"QRespondEnd", "IQWindowEnd", "IQRespondAve", "IQRespondMax", "QRespondTime"}
elif support_unmeasured:
    empty |= {"IQWindowEnd", "IQRespondAve", "IQRespondMax"}
no_split = response_unmeasured or support_unmeasured
short = found and power_short
print("sequence_records=%d" % len(seq))
print("half_cycle_records=%d" % len(half))
print("reactive_unmeasured=%d" % no_split)
print("power_short=%d" % short)


def show(prefix, values):
    for k in sorted(values):
        if k in empty or values[k] == -99999999.0 or math.isnan(values[k]):
            print("%s%s=" % (prefix, k))
        else:
            note = " 未恢复" if short and k in ("PRestoreEnd", "PRestoreTime", "PRespondSpeed") else ""
            print("%s%s=%.6f%s" % (prefix, k, values[k], note))


show("", out)
if args.evaluated:
    show("Search.", search)
