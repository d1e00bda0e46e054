#!/usr/bin/python3
"""Compares a viewer's picture of a remote screen with a screenshot of that screen reduced to the pixel
format the viewer asked for.

    reduced_compare.py <viewer.png> <screenshot.png> <red max> <green max> <blue max> [<half>]

The screenshot's 8-bit channels c are reduced to the format's levels as (c * max + half) // 255, rounding to
the nearest; half (127 unless given) says which way a channel that falls just at the middle goes: x11vnc
translates with 127, Xvnc with 128. The viewer's channels are read back to levels with 127 (a viewer shows
a level as level * 255 / max, which that recovers), and the script prints

    size <w>x<h>
    differ <pixels whose levels differ>
    psnr <dB between the two in levels, each level as its share of 255; 99 when equal>
"""
import sys

import numpy
from PIL import Image


def levels(channels, maxima, half=127):
    """Each 8-bit channel as a level from 0 to its maximum, rounded to the nearest."""
    return (channels.astype(numpy.int64) * maxima + half) // 255


def main(argv):
    viewer = numpy.asarray(Image.open(argv[1]).convert("RGB"))
    shot = numpy.asarray(Image.open(argv[2]).convert("RGB"))
    maxima = numpy.array([int(argv[3]), int(argv[4]), int(argv[5])], dtype=numpy.int64)
    print("size %dx%d" % (viewer.shape[1], viewer.shape[0]))
    if viewer.shape != shot.shape:
        print("differ -1")
        print("psnr 0")
        return 0
    want = levels(shot, maxima, int(argv[6]) if len(argv) > 6 else 127)
    got = levels(viewer, maxima)
    print("differ %d" % int(numpy.any(want != got, axis=2).sum()))
    # Both as the levels' share of full scale, so that how a viewer spreads a level over 0..255 does not count.
    error = (got - want).astype(numpy.float64) * (255.0 / maxima)
    mse = float(numpy.mean(error * error))
    print("psnr %.2f" % (99.0 if mse == 0 else 10 * numpy.log10(255.0 * 255.0 / mse)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
