#!/usr/bin/python3
"""Compiles every C and C++ source of the tree once more with Debian's clang 14, syntax and semantics only.

The test and run trees build with GCC; the fuzz tree builds with clang 14, whose C++20 and libstdc++ checks
differ (a captured structured binding, a pair of a type that is still incomplete). Checking every source with
it in the test command keeps the fuzz tree buildable. Usage:
    scripts/clang_check.py <build tree with compile_commands.json>
It takes each source's own flags from the sanitizer tree (warnings are errors there), leaves out the
sanitizer and code-generation flags, and ends non-zero, naming each file and clang's first lines, when a
source gives an error or a warning. Generated sources of the build tree are not checked (their generators
are not ours); the headers they make are, through the sources that include them.
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

CLANG = {"c": "clang-14", "cxx": "clang++-14"}


def clang_command(entry, build_dir):
    args = entry.get("arguments") or shlex.split(entry["command"])
    out = [CLANG["c"] if entry["file"].endswith(".c") else CLANG["cxx"]]
    skip_next = False
    for a in args[1:]:
        if skip_next:
            skip_next = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip_next = True
            continue
        if a in ("-c", "-MD", "-MMD") or a.startswith("-fsanitize") or a == "-fno-sanitize-recover=undefined":
            continue
        out.append(a)
    out.insert(1, "-fsyntax-only")
    return out


def main():
    if len(sys.argv) != 2:
        print("usage: clang_check.py <build tree>", file=sys.stderr)
        return 2
    build_dir = os.path.realpath(sys.argv[1])
    top = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    seen = set()
    work = []
    for e in entries:
        path = os.path.realpath(os.path.join(e["directory"], e["file"]))
        if path in seen or not path.startswith(top + os.sep) or path.startswith(build_dir + os.sep):
            continue
        if os.path.commonpath([path, os.path.join(top, "build")]) == os.path.join(top, "build"):
            continue
        seen.add(path)
        work.append((path, e))

    def check(item):
        path, e = item
        r = subprocess.run(clang_command(e, build_dir), cwd=e["directory"], capture_output=True, text=True)
        return path, r.returncode, r.stderr

    failed = 0
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        for path, rc, err in pool.map(check, work):
            if rc != 0 or err.strip():
                failed += 1
                rel = os.path.relpath(path, top)
                print(f"clang_check: {rel} does not build cleanly with clang 14:")
                print("\n".join(err.splitlines()[:20]))
    print(f"clang_check: {len(work)} sources checked, {failed} with errors or warnings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
