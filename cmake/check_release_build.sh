#!/usr/bin/env bash
# Configures and builds the tree as it ships (release, without tests or benchmarks) in <work folder>, then
# fails when one of its deliverables holds the absolute path of the source tree or of that build tree.
# Usage: check_release_build.sh <source tree> <work folder>
set -euo pipefail
src=$1
work=$2
cmake -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVIX_BUILD_TESTS=OFF \
  -DORVIX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$work" >/dev/null
exec "$src/cmake/check_build_paths.sh" "$work/deliverables.txt" "$src" "$work"
