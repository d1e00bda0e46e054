#!/usr/bin/env bash
# The run command: installs what is missing, builds the optimised tree and starts the suite through its
# start page (OrvixStart), which shows the splash window, starts the main program Orvix and closes when
# Orvix's main window is up.
#
#   scripts/run.sh [simulator options]   also starts the instrument simulator qwsim beside the suite
#                                        (default: a QW760 on 127.0.0.1:9988; see qwsim --help), so the
#                                        suite can be tried without an instrument. It stops with the suite.
#   scripts/run.sh --instrument          a real instrument is on the network: no simulator.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" release
stage=${ORVIX_BUILD_DIR:-$top/build/release}/stage

simulate=1
if [ "${1:-}" = "--instrument" ]; then
  simulate=0
  shift
fi

set -m # each background job gets a process group of its own
sim_pid=
if [ "$simulate" = 1 ]; then
  echo "run: starting the instrument simulator: qwsim $* (default 127.0.0.1:9988)."
  "$stage/qwsim" "$@" &
  sim_pid=$!
  trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true' EXIT
fi

# OrvixStart ends as soon as the main program is up; the main program stays in its process group, which
# lives until the suite is closed.
"$stage/OrvixStart" &
start_pid=$!
wait "$start_pid" || true
if [ -n "$sim_pid" ]; then
  while kill -0 -- "-$start_pid" 2>/dev/null; do
    sleep 1
  done
fi
