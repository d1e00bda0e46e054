#!/usr/bin/env bash
# The run command: installs what is missing, builds the optimised tree and starts the suite.
# Until the main program exists this starts the instrument simulator, which the suite will connect to.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" release
stage=${ORVIX_BUILD_DIR:-$top/build/release}/stage
if [ -x "$stage/Orvix" ]; then
  exec "$stage/Orvix" "$@"
fi
echo "run: the main program (Orvix) is not built yet; it will be started from $stage/Orvix."
if [ -x "$stage/qwsim" ]; then
  echo "run: starting the instrument simulator qwsim $* (default 127.0.0.1:9988; Ctrl+C stops it)."
  exec "$stage/qwsim" "$@"
fi
echo "run: nothing else to start yet."
