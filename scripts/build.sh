#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh [asan|release|run] [extra cmake --build args]
#   asan    : AddressSanitizer + UndefinedBehaviorSanitizer, warnings are errors (the test build)
#   release : optimised, with the tests and the benchmarks
#   run     : optimised, without tests or benchmarks: the tree of the run command, which builds only what the
#             suite runs (--target OrvixRun), each target's sources compiled in batches (cmake/OrvixUnity.cmake)
#   fuzz    : Debian's clang 14 with AddressSanitizer + UndefinedBehaviorSanitizer and the libFuzzer targets
#             (scripts/fuzz.sh builds and runs it)
# The staged program folder is build/<kind>/stage.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:-asan}
shift || true
case "$kind" in
  asan) opts=(-DCMAKE_BUILD_TYPE=Debug -DORVIX_SANITIZE=ON -DORVIX_WERROR=ON) ;;
  release) opts=(-DCMAKE_BUILD_TYPE=Release) ;;
  run) opts=(-DCMAKE_BUILD_TYPE=Release -DORVIX_BUILD_TESTS=OFF -DORVIX_BUILD_BENCHMARKS=OFF -DCMAKE_UNITY_BUILD=ON) ;;
  fuzz) opts=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DORVIX_FUZZ=ON
              -DORVIX_BUILD_TESTS=OFF -DORVIX_BUILD_BENCHMARKS=OFF) ;;
  *) echo "build.sh: unknown build kind '$kind' (asan, release, run or fuzz)" >&2; exit 2 ;;
esac
bdir=${ORVIX_BUILD_DIR:-$top/build/$kind}
# ccache, when the machine has it, lets several checkouts of the tree share one compile cache; it is
# never required.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$top")} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  opts+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$top" -B "$bdir" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$bdir" "$@"
