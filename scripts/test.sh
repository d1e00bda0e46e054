#!/usr/bin/env bash
# The test command: installs what is missing, builds the sanitizer tree and runs every test.
# Any failing test or sanitizer report fails the run.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh"
# A compile cache shared with other checkouts answers from the preprocessed source only: its quicker mode
# trusts the include files it saw in another checkout, which may hold edits this one does not.
export CCACHE_NODIRECT=${CCACHE_NODIRECT:-1}
"$top/scripts/build.sh" asan
bdir=${ORVIX_BUILD_DIR:-$top/build/asan}
cd "$bdir"
ctest --output-on-failure --no-tests=error -j "$(nproc)" "$@"
