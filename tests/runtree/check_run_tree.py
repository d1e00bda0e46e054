#!/usr/bin/python3
"""Checks that the run command's tree builds every program the README tells a user to start.

The programs are the tree's executables (orvix_add_executable in any CMakeLists.txt) that the README
names as a command: the first word of a `quoted` span or of an indented command line, bare or as a staged
path. A program whose mention says "(built with the tests" or "(built with the benchmarks" is built in
those trees only and is left out. The tree is configured as scripts/build.sh run configures it, in a
folder of its own, and ninja says what OrvixRun depends on; nothing is built.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

EXECUTABLE = re.compile(r"orvix_add_executable\(\s*([A-Za-z0-9_]+)")
QUOTED = re.compile(r"`([^`\n]+)`(\s*\(built with the (?:tests|benchmarks))?")
INDENTED = re.compile(r"^ {4,}(\S+)", re.MULTILINE)


def executables(source):
    names = set()
    for folder, dirs, files in os.walk(source):
        dirs[:] = [d for d in dirs if d not in (".git", "build")]
        if "CMakeLists.txt" in files:
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
                names.update(EXECUTABLE.findall(f.read()))
    return names


def first_word(text):
    word = text.split()[0] if text.split() else ""
    return word.rsplit("/", 1)[-1]


def readme_programs(readme, programs):
    """The programs the README offers to start from the run tree, and those it says are built elsewhere."""
    offered, elsewhere = set(), set()
    for m in QUOTED.finditer(readme):
        name = first_word(m.group(1))
        if name in programs:
            (elsewhere if m.group(2) else offered).add(name)
    for m in INDENTED.finditer(readme):
        name = first_word(m.group(1))
        if name in programs:
            offered.add(name)
    return offered - elsewhere, elsewhere


def run_dependencies(source, work):
    subprocess.run(["cmake", "-S", source, "-B", work, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DORVIX_BUILD_TESTS=OFF", "-DORVIX_BUILD_BENCHMARKS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    query = subprocess.run(["ninja", "-C", work, "-t", "query", "OrvixRun"], check=True,
                           capture_output=True, text=True).stdout
    inputs = query.split("outputs:")[0]
    return {line.strip().rsplit("/", 1)[-1] for line in inputs.splitlines()[2:] if line.strip()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    with open(os.path.join(args.source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    programs = executables(args.source)
    offered, elsewhere = readme_programs(readme, programs)
    with tempfile.TemporaryDirectory(prefix="runtree-") as work:
        built = run_dependencies(args.source, work)
    print("offered by the README:", " ".join(sorted(offered)))
    print("built with the tests or benchmarks only:", " ".join(sorted(elsewhere)))
    missing = sorted(offered - built)
    for name in missing:
        print(f"the README offers {name}, but OrvixRun (scripts/build.sh run) does not build it")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
