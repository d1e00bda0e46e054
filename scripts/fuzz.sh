#!/usr/bin/env bash
# Builds every libFuzzer target with Debian's clang (AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each for a while. Not part of the test command. Usage:
#   scripts/fuzz.sh [seconds per target, default 300] [target name ...]
# The corpus of each target grows in build/fuzz/corpus/<target>; a finding stops that target and leaves its
# crash file in build/fuzz/findings/<target>. Seeds come from fuzz-seeds/<target> and, for seeds the build
# makes (the shipped spreadsheet template), from build/fuzz/fuzz-seeds/<target>. Named targets are the only
# ones built. ORVIX_BUILD_DIR names another fuzz tree (its corpus and findings go there too), so that several
# checkouts or people can fuzz side by side.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-300}
shift || true
"$top/scripts/install-deps.sh"
for p in clang-14 libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang-14 libclang-rt-14-dev
    break
  fi
done
bdir=${ORVIX_BUILD_DIR:-$top/build/fuzz}
cmake -S "$top" -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DORVIX_FUZZ=ON -DORVIX_BUILD_TESTS=OFF -DORVIX_BUILD_BENCHMARKS=OFF >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$bdir" --target "$@"
  targets=("$@")
else
  cmake --build "$bdir"
  mapfile -t targets < <(ls "$bdir/stage" | grep -E 'Fuzz$' || true)
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz.sh: no fuzz targets built"; exit 1; }
status=0
for t in "${targets[@]}"; do
  mkdir -p "$bdir/corpus/$t" "$bdir/findings/$t"
  seeds=()
  [ -d "$top/fuzz-seeds/$t" ] && seeds+=("$top/fuzz-seeds/$t")
  [ -d "$bdir/fuzz-seeds/$t" ] && seeds+=("$bdir/fuzz-seeds/$t")
  echo "fuzz.sh: $t for ${seconds}s"
  if ! (cd "$bdir/stage" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "./$t" -max_total_time="$seconds" -artifact_prefix="$bdir/findings/$t/" -print_final_stats=1 \
        "$bdir/corpus/$t" "${seeds[@]}"); then
    echo "fuzz.sh: $t found a fault; see $bdir/findings/$t"
    status=1
  fi
done
exit $status
