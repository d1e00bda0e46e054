#!/usr/bin/env bash
# The test command: installs what is missing, builds the sanitizer tree, checks that every source also builds
# with clang 14, builds the run command's tree and runs every test.
# Any failing test or sanitizer report fails the run.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh"
# A compile cache shared with other checkouts answers from the preprocessed source only: its quicker mode
# trusts the include files it saw in another checkout, which may hold edits this one does not.
export CCACHE_NODIRECT=${CCACHE_NODIRECT:-1}
"$top/scripts/build.sh" asan
bdir=${ORVIX_BUILD_DIR:-$top/build/asan}
# The fuzz tree builds with clang 14: every source of the tree must build with it too, without a warning.
/usr/bin/python3 "$top/scripts/clang_check.py" "$bdir"
# The run command's tree compiles each target's sources in batches: two helpers of one name in two files of a
# target build apart but not together, so that tree is built here too.
"$top/scripts/build.sh" run --target OrvixRun
cd "$bdir"
# A test whose process met LeakSanitizer's own tracer crash at its end runs once more, and only such tests: any
# other failure fails the run at once, and so does a second failure of those.
if ! ctest --output-on-failure --no-tests=error -j "$(nproc)" "$@"; then
  /usr/bin/python3 "$top/scripts/rerun_sanitizer_faults.py" "$bdir"
  ctest --output-on-failure --no-tests=error --rerun-failed "$@"
fi
