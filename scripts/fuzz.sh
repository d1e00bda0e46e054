#!/usr/bin/env bash
# Builds every libFuzzer target with Debian's clang 14 (AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# them side by side, as many at once as the machine has cores (ORVIX_FUZZ_JOBS sets another number), each for
# the given seconds from its seeds. Not part of the test command. Usage:
#   scripts/fuzz.sh [seconds per target, default 300] [target name ...]
# The corpus of each target grows in build/fuzz/corpus/<target>, its output goes to build/fuzz/logs/<target>.log;
# a finding stops that target and leaves its input in build/fuzz/findings/<target>. At the end a line per target
# gives its executions, coverage and findings; the script ends non-zero when any target found a fault (or could
# not run), naming the target and the file of the finding. Seeds come from fuzz-seeds/<target> and, for seeds the
# build makes (the shipped spreadsheet template), from build/fuzz/fuzz-seeds/<target>. Named targets are the
# only ones built. ORVIX_BUILD_DIR names another fuzz tree (its corpus and findings go there too), so that several
# checkouts or people can fuzz side by side.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-300}
shift || true
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "fuzz.sh: seconds per target must be a whole number, not '$seconds'" >&2; exit 2; }
"$top/scripts/install-deps.sh"
bdir=${ORVIX_BUILD_DIR:-$top/build/fuzz}
export ORVIX_BUILD_DIR=$bdir
if [ $# -gt 0 ]; then
  args=()
  for t in "$@"; do args+=(--target "$t"); done
  "$top/scripts/build.sh" fuzz "${args[@]}"
  targets=("$@")
else
  "$top/scripts/build.sh" fuzz
  mapfile -t targets < <(ls "$bdir/stage" | grep -E 'Fuzz$' || true)
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz.sh: no fuzz targets built"; exit 1; }
jobs=${ORVIX_FUZZ_JOBS:-$(nproc)}
mkdir -p "$bdir/logs"

run_one() {
  local t=$1
  # The findings folder holds this run's findings only; the run that found one named it.
  rm -rf "$bdir/findings/$t"
  mkdir -p "$bdir/corpus/$t" "$bdir/findings/$t"
  local seeds=()
  [ -d "$top/fuzz-seeds/$t" ] && seeds+=("$top/fuzz-seeds/$t")
  [ -d "$bdir/fuzz-seeds/$t" ] && seeds+=("$bdir/fuzz-seeds/$t")
  # -timeout: an input that runs a minute is a hang worth a finding; -rss_limit_mb keeps a whole machine's
  # worth of targets side by side within its memory.
  (cd "$bdir/stage" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     "./$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=1536 -artifact_prefix="$bdir/findings/$t/" \
     -print_final_stats=1 "$bdir/corpus/$t" "${seeds[@]}") >"$bdir/logs/$t.log" 2>&1
  echo $? >"$bdir/logs/$t.status"
}

echo "fuzz.sh: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
for t in "${targets[@]}"; do
  rm -f "$bdir/logs/$t.status"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
done
wait

status=0
printf '%-28s %12s %8s %8s  %s\n' target executions cov ft result
for t in "${targets[@]}"; do
  log=$bdir/logs/$t.log
  rc=$(cat "$bdir/logs/$t.status" 2>/dev/null || echo 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  # A crash, leak, time-out or memory exhaustion is a finding; a slow-unit file only says an input took long
  # on a busy machine (a hang is caught by -timeout).
  found=$(ls "$bdir/findings/$t" 2>/dev/null | grep -E '^(crash|leak|timeout|oom)-' | head -n 5 | tr '\n' ' ' || true)
  slow=$(ls "$bdir/findings/$t" 2>/dev/null | grep -c '^slow-unit-' || true)
  if [ "$rc" = 0 ] && [ -z "$found" ]; then
    result="no finding"
    [ "${slow:-0}" -gt 0 ] && result+=" ($slow slow inputs kept in $bdir/findings/$t)"
  else
    status=1
    result="FAILED (exit $rc): ${found:-no artifact, see $log}"
  fi
  printf '%-28s %12s %8s %8s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result"
  [ -n "$found" ] && for f in $found; do echo "fuzz.sh: $t finding: $bdir/findings/$t/$f"; done
done
exit $status
