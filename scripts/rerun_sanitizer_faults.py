#!/usr/bin/python3
"""Reads the last ctest run of a build folder and says whether every test that failed met the leak checker's
own fault: LeakSanitizer's stop-the-world tracer crashing ("Tracer caught signal", then "LeakSanitizer has
encountered a fatal error") as a process of the test ends, the test itself or a program it runs, which then ends
with 1 though it reports no leak. Such a run says nothing of the code under test. Exit 0: every failed test shows
that fault, and the failed tests may run once more (and must pass then). Exit 1: a failure without it, or nothing
to read.
"""
import pathlib
import sys

FAULT = ("Tracer caught signal", "LeakSanitizer has encountered a fatal error")


def main(build: pathlib.Path) -> int:
    temp = build / "Testing" / "Temporary"
    try:
        failed = [line.split(":", 1)[1].strip() for line in
                  (temp / "LastTestsFailed.log").read_text(errors="replace").splitlines() if ":" in line]
        log = (temp / "LastTest.log").read_text(errors="replace")
    except OSError:
        return 1
    if not failed:
        return 1
    for name in failed:
        start = log.find(f" Testing: {name}\n")
        end = log.find(f'"{name}" end time:', start)
        block = log[start:end] if start >= 0 and end >= 0 else ""
        if not all(text in block for text in FAULT):
            print(f"not a fault of the leak checker: {name}")
            return 1
        print(f"the leak checker's tracer crashed at the end of: {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
