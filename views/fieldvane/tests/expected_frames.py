#!/usr/bin/python3
"""Prints the frames make_recording.py writes, as the frame table shows their first columns.

Usage: expected_frames.py <frames in all>
One line per frame k (from 0): the frame number k + 1, Urms1 (200 + 10 * (k % 10) V, three decimals) and
Irms1 (1 + 0.1 * (k % 5) A, five decimals), separated by tabs.
"""
import sys


def main():
    for k in range(int(sys.argv[1])):
        print('%d\t%.3f\t%.5f' % (k + 1, 200 + 10 * (k % 10), 1 + 0.1 * (k % 5)))


if __name__ == '__main__':
    main()
