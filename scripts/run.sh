#!/usr/bin/env bash
# The run command: installs what is missing, builds what the suite runs (programs, plug-ins and data, in an
# optimised tree of its own without tests or benchmarks) and starts the suite through its start page
# (OrvixStart), which shows the splash window, starts the main program Orvix and closes when Orvix's main
# window is up.
#
#   scripts/run.sh                 the suite with four simulated instruments (qwsim): a QW760 analyser
#                                  on 127.0.0.2:9988, a QW46 power meter on 127.0.0.3:5025, a QW750
#                                  analyser on 127.0.0.4:9988 (its terminal storage writes into
#                                  build/run/simulated/qw750-storage, served by the FTP test peer on
#                                  127.0.0.4:2121) and an MXR900 data recorder on
#                                  127.0.0.5:9988, whose storage folder (build/run/simulated/mxr900-storage)
#                                  holds a 20 s recording written by the simulator and is served by the
#                                  instruments' FTP test peer on 127.0.0.5:2121. The suite keeps its
#                                  data (Config, app_data, TempLog) in build/run/simulated, whose device
#                                  list holds all four (a QW750 or MXR900 missing from a list made by an
#                                  earlier run is added); the simulators stop when the suite is closed.
#                                  Ending the run command (Ctrl+C, SIGTERM, a closed terminal) ends the
#                                  suite too, then the simulators.
#   scripts/run.sh --instrument    real instruments on the network: no simulator, and the suite uses the
#                                  program folder's own data (its own device list).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" run --target OrvixRun
exec "$top/scripts/run-suite.sh" "$@"
