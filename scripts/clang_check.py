#!/usr/bin/python3
"""Compiles every C and C++ source of the tree once more with Debian's clang 14, syntax and semantics only.

The test and run trees build with GCC; the fuzz tree builds with clang 14, whose C++20 and libstdc++ checks
differ (a captured structured binding, a pair of a type that is still incomplete). Checking every source with
it in the test command keeps the fuzz tree buildable. Usage:
    scripts/clang_check.py <build tree with compile_commands.json>
It takes each source's own flags from the sanitizer tree (warnings are errors there), leaves out the
sanitizer and debug-information flags, and ends non-zero, naming each file and clang's first lines, when a
source gives an error or a warning. Each source is compiled unoptimised into an object that is thrown away;
where ccache is at hand it answers for a source it has seen (warnings included), so that a second run costs
seconds. ORVIX_CLANG_CHECK_ONLY=<substring>[,<substring>...] checks only the sources whose path holds one of them. Generated sources of the build tree are not checked (their generators
are not ours); the headers they make are, through the sources that include them.
"""
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

CLANG = {"c": "clang-14", "cxx": "clang++-14"}


def clang_command(entry, obj):
    args = entry.get("arguments") or shlex.split(entry["command"])
    out = [CLANG["c"] if entry["file"].endswith(".c") else CLANG["cxx"]]
    if shutil.which("ccache"):
        out.insert(0, "ccache")
    skip_next = False
    for a in args[1:]:
        if skip_next:
            skip_next = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip_next = True
            continue
        if a in ("-c", "-MD", "-MMD", "-g") or a.startswith("-fsanitize") or a == "-fno-sanitize-recover=undefined":
            continue
        if a.startswith("-O"):
            a = "-O0"
        out.append(a)
    return out + ["-c", "-o", obj]


def main():
    if len(sys.argv) != 2:
        print("usage: clang_check.py <build tree>", file=sys.stderr)
        return 2
    build_dir = os.path.realpath(sys.argv[1])
    top = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    only = [o for o in os.environ.get("ORVIX_CLANG_CHECK_ONLY", "").split(",") if o]
    seen = set()
    work = []
    for e in entries:
        path = os.path.realpath(os.path.join(e["directory"], e["file"]))
        if path in seen or not path.startswith(top + os.sep) or path.startswith(build_dir + os.sep):
            continue
        if only and not any(o in path for o in only):
            continue
        if os.path.commonpath([path, os.path.join(top, "build")]) == os.path.join(top, "build"):
            continue
        seen.add(path)
        work.append((path, e))

    objects = tempfile.mkdtemp(prefix="clang-check-")
    # As build.sh does: paths below the checkout's parent folder are hashed relative to the build tree, so
    # that another checkout of the same sources (CI's clone) is answered from the cache too.
    os.environ.setdefault("CCACHE_BASEDIR", os.path.dirname(top))
    os.environ.setdefault("CCACHE_NOHASHDIR", "1")

    def check(item):
        index, (path, e) = item
        obj = os.path.join(objects, f"{index}.o")
        r = subprocess.run(clang_command(e, obj), cwd=e["directory"], capture_output=True, text=True)
        if os.path.exists(obj):
            os.remove(obj)
        return path, r.returncode, r.stderr

    failed = 0
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        for path, rc, err in pool.map(check, enumerate(work)):
            if rc != 0 or err.strip():
                failed += 1
                rel = os.path.relpath(path, top)
                print(f"clang_check: {rel} does not build cleanly with clang 14:")
                print("\n".join(err.splitlines()[:20]))
    shutil.rmtree(objects, ignore_errors=True)
    print(f"clang_check: {len(work)} sources checked, {failed} with errors or warnings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
