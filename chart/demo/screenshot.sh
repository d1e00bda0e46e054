#!/bin/bash
# Runs PlotsmithDemo on a virtual X display of its own, waits until the demo says it has drawn a number
# of updates, and takes a screenshot of the whole screen with ImageMagick.
# Usage: screenshot.sh <PlotsmithDemo> <output.png>
set -euo pipefail
demo=$1
out=$2
exec xvfb-run -a -s "-screen 0 1280x800x24" /bin/bash -c '
  set -euo pipefail
  demo=$1; out=$2
  exec 3< <(unset QT_QPA_PLATFORM; exec "$demo" --ready-after 25)
  pid=$!
  ready=0
  # The demo prints "ready" on its own once it has painted; a bounded read keeps a hung demo from
  # hanging the test.
  while IFS= read -r -t 60 line <&3; do
    if [ "$line" = ready ]; then ready=1; break; fi
  done
  if [ $ready -ne 1 ]; then echo "PlotsmithDemo did not report ready" >&2; kill $pid 2>/dev/null || true; exit 1; fi
  import -window root "$out"
  kill $pid
  wait $pid 2>/dev/null || true
  test -s "$out"
  echo "screenshot: $out"
' screenshot "$demo" "$out"
