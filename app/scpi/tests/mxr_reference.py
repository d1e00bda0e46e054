#!/usr/bin/python3
"""Reference values of the data recorder's derived values, computed with numpy.

Usage: mxr_reference.py <samples file> <sampling rate> <update period ms>

The samples file holds one line per update and element: "<update> <element> u,i,u,i,...". The output is one
line per element and value: "<element> <name> <value>" (17 significant digits), first the normal and power
values of the last update, then the integration values accumulated over every update in the file.
"""

import sys

import numpy as np

NAN_VALUE = 9.91e37


def guarded(value, divisor):
    return NAN_VALUE if divisor == 0 else value


def main():
    path, rate, period = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    updates = {}
    with open(path) as f:
        for line in f:
            update, element, values = line.split()
            pairs = np.array([float(v) for v in values.split(",")]).reshape(-1, 2)
            updates.setdefault(int(update), {})[int(element)] = (pairs[:, 0], pairs[:, 1])

    out = []
    integ = {}
    for count, update in enumerate(sorted(updates), start=1):
        last = {}
        for element, (u, i) in sorted(updates[update].items()):
            v = {}
            v["u_rms"] = np.sqrt(np.mean(u * u))
            v["i_rms"] = np.sqrt(np.mean(i * i))
            v["u_mn"] = np.mean(np.abs(u)) * np.pi / (2 * np.sqrt(2))
            v["i_mn"] = np.mean(np.abs(i)) * np.pi / (2 * np.sqrt(2))
            v["u_dc"] = np.mean(u)
            v["i_dc"] = np.mean(i)
            v["u_rmn"] = np.mean(np.abs(u))
            v["i_rmn"] = np.mean(np.abs(i))
            v["u_pk_p"], v["u_pk_n"] = np.max(u), np.min(u)
            v["i_pk_p"], v["i_pk_n"] = np.max(i), np.min(i)
            v["u_cf"] = guarded(max(abs(v["u_pk_p"]), abs(v["u_pk_n"])) / v["u_rms"], v["u_rms"])
            v["i_cf"] = guarded(max(abs(v["i_pk_p"]), abs(v["i_pk_n"])) / v["i_rms"], v["i_rms"])
            v["u_ff"] = guarded(v["u_rms"] / v["u_rmn"], v["u_rmn"])
            v["i_ff"] = guarded(v["i_rms"] / v["i_rmn"], v["i_rmn"])
            v["u_rmc"] = v["u_rmn"] * 1.1107
            p = np.mean(u * i)
            v["p"] = p
            d = v["u_rms"] / (v["u_rmn"] * 1.1107) if v["u_rmn"] else 0
            v["pc"] = guarded(p / (0.5 * d * d + 0.5), v["u_rmn"])
            s = v["u_rms"] * v["i_rms"]
            v["s"] = s
            lam = guarded(p / s, s)
            v["lambda"] = lam
            q = 0.0 if s * s - p * p < 0 else (-1 if lam < 0 else 1) * np.sqrt(s * s - p * p)
            v["q"] = q
            v["phi"] = np.arctan2(q, p)
            last[element] = v

            acc = integ.setdefault(element, dict.fromkeys(
                ["wp", "wp_f", "wp_n", "q", "q_f", "q_n", "ws", "wq"], 0.0))
            prod = u * i
            scale = rate * 3600
            acc["wp"] += np.sum(prod) / scale
            acc["wp_f"] += np.sum(prod[prod > 0]) / scale
            acc["wp_n"] += np.sum(prod[prod <= 0]) / scale
            acc["q"] += np.sum(i) / scale
            acc["q_f"] += np.sum(i[i > 0]) / scale
            acc["q_n"] += np.sum(i[i <= 0]) / scale
            acc["ws"] += s * period / 3600000
            acc["wq"] += abs(q) * period / 3600000
            hours = count * period / 3600000  # the period is in ms
            acc["p_dc"] = acc["wp"] / hours
            acc["p_dc_f"] = acc["wp_f"] / hours
            acc["p_dc_n"] = acc["wp_n"] / hours

    for element, v in sorted(last.items()):
        for name, value in v.items():
            out.append(f"{element} {name} {float(value):.17g}")
    for element, acc in sorted(integ.items()):
        for name, value in acc.items():
            out.append(f"{element} integ.{name} {float(value):.17g}")
    print("\n".join(out))


if __name__ == "__main__":
    main()
