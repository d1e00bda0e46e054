#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh [asan|release] [extra cmake --build args]
#   asan    : AddressSanitizer + UndefinedBehaviorSanitizer, warnings are errors (the test build)
#   release : optimised (the run command and the benchmarks)
# The staged program folder is build/<kind>/stage.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:-asan}
shift || true
case "$kind" in
  asan) opts=(-DCMAKE_BUILD_TYPE=Debug -DORVIX_SANITIZE=ON -DORVIX_WERROR=ON) ;;
  release) opts=(-DCMAKE_BUILD_TYPE=Release) ;;
  *) echo "build.sh: unknown build kind '$kind' (asan or release)" >&2; exit 2 ;;
esac
bdir=${ORVIX_BUILD_DIR:-$top/build/$kind}
cmake -S "$top" -B "$bdir" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$bdir" "$@"
