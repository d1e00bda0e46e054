#!/usr/bin/python3
"""Writes the reference values of the Numbra table tests into fixtures/, computed with numpy and scipy.

Run with Debian's interpreter from any folder:  /usr/bin/python3 math/tests/make_fixtures.py
The output is deterministic (fixed seeds). Each fixture line is "name value value ...", values written with
repr() so that they read back exactly; lines starting with '#' are comments.
"""

import math
import os
import struct

import numpy as np
from scipy.signal import windows as sw

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fixtures")


def fmt(v):
    if isinstance(v, (int, np.integer)):
        return str(int(v))
    return repr(float(v))


class Fixture:
    def __init__(self, name, comment):
        self.path = os.path.join(OUT, name)
        self.lines = ["# " + line for line in comment.strip().splitlines()]
        self.names = set()

    def put(self, name, *values):
        flat = []
        for v in values:
            if isinstance(v, (list, tuple, np.ndarray)):
                arr = np.asarray(v)
                if np.iscomplexobj(arr):
                    for c in arr.ravel():
                        flat += [c.real, c.imag]
                else:
                    flat += list(arr.ravel())
            else:
                flat.append(v)
        assert name not in self.names, name
        self.names.add(name)
        self.lines.append(" ".join([name] + [fmt(v) for v in flat]))

    def write(self):
        with open(self.path, "w") as f:
            f.write("\n".join(self.lines) + "\n")


def arrays():
    rng = np.random.default_rng(20261218)
    n = 37
    x = rng.normal(0.0, 100.0, n)
    y = rng.normal(5.0, 20.0, n)
    k = 2.75
    f = Fixture("arrays.txt", "Array statistics of the double-precision slots (numpy, float64).")
    f.put("x", x)
    f.put("y", y)
    f.put("k", k)
    f.put("rms", np.sqrt(np.mean(x * x)))
    f.put("rect_mean_rms", np.mean(np.abs(x)) * np.pi / (2.0 * np.sqrt(2.0)))
    f.put("mean", np.mean(x))
    f.put("abs_mean", np.mean(np.abs(x)))
    f.put("product_mean", np.mean(x * y))
    f.put("scaled_mean", np.mean(x * k))
    f.put("scaled_abs_mean", np.mean(np.abs(x) * k))
    f.put("max", np.max(x))
    f.put("min", np.min(x))
    m = 9
    cx = rng.normal(0, 3, m) + 1j * rng.normal(0, 3, m)
    cy = rng.normal(0, 3, m) + 1j * rng.normal(0, 3, m)
    f.put("cx", cx)
    f.put("cy", cy)
    # X.im Y.re - X.re Y.im is the imaginary part of X conj(Y)
    f.put("cross_imag", np.sum(np.imag(cx * np.conj(cy))))
    f.write()


def scalars():
    """Scalar formulas, one line per call: slot name, arguments, expected result."""
    f = Fixture("scalars.txt", "Scalar formula slots: name, arguments, expected (numpy float64).")
    sqrt3 = np.sqrt(3.0)
    cases = {
        "Multiply": (lambda a, b: a * b, [(3.5, -2.25), (1e10, 3e-4)]),
        "Hypot": (lambda a, b: np.hypot(a, b), [(3.0, 4.0), (-1.5, 2.5)]),
        "ScaledSqrtDiff": (lambda a, b, c: a * np.sqrt(b * b - c * c), [(2.0, 5.0, 3.0), (0.5, 230.0, 12.5)]),
        "Divide": (lambda a, b: a / b, [(7.0, 2.0), (-1.0, 3.0)]),
        "MeanOf2": (lambda a, b: (a + b) / 2, [(1.0, 4.0), (-2.5, 7.25)]),
        "MeanOf3": (lambda a, b, c: (a + b + c) / 3, [(1.0, 2.0, 4.0), (230.1, 229.7, 231.3)]),
        "SumOf2": (lambda a, b: a + b, [(1.25, 2.5)]),
        "SumOf3": (lambda a, b, c: a + b + c, [(1.25, 2.5, -0.75)]),
        "Twice": (lambda a, b: 2 * a, [(3.0, 100.0), (-1.5, 0.0)]),
        "HalfSqrt3SumOf2": (lambda a, b: sqrt3 / 2 * (a + b), [(1.0, 1.0), (100.0, 120.0)]),
        "ThirdSqrt3SumOf3": (lambda a, b, c: sqrt3 / 3 * (a + b + c), [(1.0, 1.0, 1.0), (10.0, 20.0, 30.0)]),
        "SqrtDiffSquares": (lambda a, b: np.sqrt(a * a - b * b), [(5.0, 4.0), (1000.0, 600.0)]),
        "ArcCosRatio": (lambda a, b: np.arccos(a / b), [(1.0, 2.0), (-0.3, 1.0)]),
        "InverseRatio": (lambda a, b: b / a, [(4.0, 1.0), (0.8, 1000.0)]),
        "FormFactorScale": (lambda x: x * 1.1107, [(1.0,), (207.3,)]),
        "SqrtDiffOverB": (lambda a, b: np.sqrt(a * a - b * b) / b, [(5.0, 4.0)]),
        "SqrtDiffOverA": (lambda a, b: np.sqrt(a * a - b * b) / a, [(5.0, 4.0)]),
        "FormFactorCorrection": (
            lambda a, b, c: c / (0.5 * (a / (1.1107 * b)) ** 2 + 0.5),
            [(1.1107, 1.0, 3.0), (230.0, 200.0, 10.0)],
        ),
        "Atan2": (lambda y, x: np.arctan2(y, x), [(1.0, -1.0), (-0.5, 0.25), (0.0, -2.0)]),
        "AbsRatio": (lambda a, b: abs(a / b), [(-3.0, 4.0), (3.0, -4.0)]),
        "RatioOverSquare": (lambda a, b: a / (b * b), [(8.0, 2.0)]),
        "SquareOverB": (lambda a, b: a * a / b, [(3.0, 2.0)]),
        "PercentRatio": (lambda a, b: a / b * 100, [(1.0, 3.0)]),
        # Status slots with a result pointer.
        "CorrectedRatio": (lambda a, b, c, d, e: a / (c * (d / e) ** 2 + b), [(10.0, 1.0, 2.0, 3.0, 4.0)]),
        "RelativeCorrection": (lambda a, b, c: ((c - b) / c + 1) * a, [(5.0, 2.0, 8.0)]),
    }
    for name, (fn, arglist) in cases.items():
        for i, args in enumerate(arglist):
            f.put("%s.%d" % (name, i), *args, fn(*[np.float64(a) for a in args]))
    f.write()


def harmonics():
    rng = np.random.default_rng(61000)
    n = 41
    h = (np.abs(rng.normal(0, 3, n)) + 0.01).astype(np.float32)
    h[1] = np.float32(230.0)
    w = rng.uniform(0.5, 40.0, n).astype(np.float32)
    x = 229.8
    f = Fixture(
        "harmonics.txt",
        "Harmonic-table slots. h, w, re, im are float32 values; thd is summed in float32 (numpy's pairwise\n"
        "order, so compare with a single-precision tolerance); the rest in float64 from the float32 values.",
    )
    f.put("h", h)
    f.put("w", w)
    f.put("x", x)
    hs = h[2:]
    f.put("thd", float(np.sqrt(np.sum(hs * hs, dtype=np.float32), dtype=np.float32)) / x * 100)
    hd = h.astype(np.float64)
    wd = w.astype(np.float64)
    f.put("sum_distortion", abs(np.sum(hd[2:]) / x) * 100)
    f.put("weighted_distortion", np.sqrt(np.sum((hd[1:] * wd[1:]) ** 2)) / x)
    f.put("weighted_distortion_percent", np.sqrt(np.sum((hd[1:] * wd[1:]) ** 2)) / x * 100)
    f.put("harmonic_factor", np.sqrt(np.sum(hd[2:] ** 2 / np.arange(2, n))) / x * 100)

    m = 25
    u = rng.normal(0, 50, m) + 1j * rng.normal(0, 50, m)
    i = rng.normal(0, 5, m) + 1j * rng.normal(0, 5, m)
    f.put("u", u)
    f.put("i", i)
    mag = np.abs(u).astype(np.float32)
    f.put("magnitudes", mag)
    f.put("magnitude_total_start0", np.sqrt(np.sum(mag.astype(np.float64) ** 2)))
    f.put("magnitude_total_start1", np.sqrt(np.sum(mag[1:].astype(np.float64) ** 2)))
    p = np.real(u * np.conj(i)).astype(np.float32)  # U.re I.re + U.im I.im
    q = np.imag(np.conj(u) * i).astype(np.float32)  # U.re I.im - U.im I.re
    f.put("active", p)
    f.put("active_total_start1", np.sum(p[1:].astype(np.float64)))
    f.put("reactive", q)
    f.put("reactive_total_start0", np.sum(q.astype(np.float64)))
    re = rng.normal(0, 10, m).astype(np.float32)
    im = rng.normal(0, 10, m).astype(np.float32)
    f.put("re", re)
    f.put("im", im)
    mf = np.sqrt(re * re + im * im, dtype=np.float32)
    mf[0] = re[0]
    f.put("magnitude_from_reim", mf)
    f.write()


def packed():
    """Packed exponent/mantissa numbers via frexp: x = m 2^e with 0.5 <= |m| < 1, so M = m 2^31, E = e."""
    f = Fixture(
        "packed.txt",
        "Packed numbers: value = M * 2^(E - 31). from_float/from_double lines: x E M; to_double lines:\n"
        "E M value; to_float lines: E M value (float32, magnitude cut to 24 bits toward zero).",
    )
    floats = [1.0, -1.0, 0.15625, 3.4028234663852886e38, 1.1754943508222875e-38, -230.7, 1e-20, 0.1,
              16777215.0, -2.0]
    for j, v in enumerate(floats):
        v32 = float(np.float32(v))
        m, e = math.frexp(v32)
        f.put("from_float.%d" % j, v32, e, int(m * 2**31))
    doubles = [1.0, -1.0, math.pi, -1e300, 2.2250738585072014e-308, 1.0 / 3.0, 229.99999999, 1e-5,
               1.7976931348623157e308]
    for j, v in enumerate(doubles):
        m, e = math.frexp(v)
        # truncation toward zero to 31 bits: int() of an exactly scaled double truncates
        f.put("from_double.%d" % j, v, e, int(m * 2**31))
    to_double = [(1, 2**30), (0, -(2**31)), (5, 123), (-3, -(2**31) + 1), (100, 987654321), (-200, -5)]
    for j, (e, mm) in enumerate(to_double):
        f.put("to_double.%d" % j, e, mm, math.ldexp(mm, e - 31))
    to_float = [(1, 2**30), (0, -(2**31)), (3, 2**31 - 1), (-5, -(2**30) - 255), (10, 0x7FFFFF80 + 0x7F),
                (2, 12345), (-20, -1999999999)]
    for j, (e, mm) in enumerate(to_float):
        mag = abs(mm)
        bits = mag.bit_length()
        if bits > 24:
            mag = (mag >> (bits - 24)) << (bits - 24)
        value = math.copysign(math.ldexp(mag, e - 31), mm)
        assert float(np.float32(value)) == value
        f.put("to_float.%d" % j, e, mm, value)
    f.write()


def window_fixtures():
    f = Fixture(
        "windows.txt",
        "Windows: numpy.hanning, numpy.blackman and scipy.signal.windows.general_hamming(n, 0.53836).",
    )
    for n in (2, 3, 8, 65, 256):
        f.put("hann.%d" % n, np.hanning(n))
        f.put("blackman.%d" % n, np.blackman(n))
        f.put("hamming.%d" % n, sw.general_hamming(n, 0.53836, sym=True))
    f.write()


def spectrum():
    fs = 10000
    n = 2000
    t = np.arange(n) / fs
    # DC, the fundamental and the 3rd, 5th and 7th harmonics on their bins, and a non-harmonic tone at 1230 Hz.
    tones = [(1, 325.27, 0.3), (3, 40.0, -1.2), (5, 12.0, 2.5), (7, 3.5, -2.9)]
    x = 0.5 + sum(a * np.cos(2 * np.pi * 50 * h * t + ph) for h, a, ph in tones)
    x = x + 7.0 * np.sin(2 * np.pi * 1230 * t)
    transform = np.fft.rfft(x)
    win = np.hanning(n)
    transform_hann = np.fft.rfft(x * win)
    amp = 2 * np.abs(transform) / n
    amp[0] /= 2
    f = Fixture(
        "spectrum.txt",
        "A multi-tone signal of n = 2000 samples at fs = 10000 Hz (bin width 5 Hz): DC 0.5, harmonics 1, 3,\n"
        "5, 7 of 50 Hz as 'tones' (order, peak amplitude, phase), and 7 sin(2 pi 1230 t). numpy.fft.rfft.\n"
        "'odd' is a random signal of odd length with its rfft.",
    )
    f.put("fs", fs)
    f.put("n", n)
    f.put("tones", [v for tone in tones for v in tone])
    f.put("x", x)
    f.put("X", transform)
    f.put("X_hann", transform_hann)
    f.put("amplitude", amp)
    f.put("phase", np.angle(transform))
    # Harmonic picking of 200 wanted stops at k = 100 (50 * 100 >= fs/2 - 1); bins 10 k.
    bins = 10 * np.arange(100)
    picked = transform[bins]
    # The complex phasor divides by sqrt 2 rounded to single precision, the magnitude by the double one;
    # both parts are scaled one by one, as the picker does (no complex division).
    sqrt2_single = float(np.float32(np.sqrt(2.0)))
    rms = (picked.real * 2 / n / sqrt2_single) + 1j * (picked.imag * 2 / n / sqrt2_single)
    rms[0] = picked[0].real / n + 1j * (picked[0].imag / n)
    magnitude = 2 * np.abs(picked) / n / np.sqrt(2.0)
    magnitude[0] = np.abs(picked[0]) / n
    f.put("pick_bins", bins)
    f.put("pick_rms", rms)
    f.put("pick_magnitude", magnitude)
    f.put("pick_phase", np.angle(picked))
    rng = np.random.default_rng(15)
    odd = rng.normal(0, 1, 15)
    f.put("odd_x", odd)
    f.put("odd_X", np.fft.rfft(odd))
    f.write()


def main():
    os.makedirs(OUT, exist_ok=True)
    arrays()
    scalars()
    harmonics()
    packed()
    window_fixtures()
    spectrum()


if __name__ == "__main__":
    main()
