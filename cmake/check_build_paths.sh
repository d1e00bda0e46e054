#!/usr/bin/env bash
# Fails when a file of the list holds one of the given absolute paths.
# Usage: check_build_paths.sh <file listing the binaries, one a line> <path>...
set -uo pipefail
list=$1
shift
[ -s "$list" ] || { echo "no deliverables listed in $list" >&2; exit 1; }
status=0
checked=0
while IFS= read -r binary; do
  [ -n "$binary" ] || continue
  if [ ! -f "$binary" ]; then
    echo "missing: $binary" >&2
    status=1
    continue
  fi
  checked=$((checked + 1))
  for path in "$@"; do
    # grep reads to the end (no -q), so strings never dies of a closed pipe.
    if strings -a "$binary" | grep -F -- "$path" >/dev/null; then
      echo "$binary holds \"$path\":" >&2
      strings -a "$binary" | grep -F -- "$path" | head -5 >&2
      status=1
    fi
  done
done < "$list"
echo "checked $checked binaries"
exit $status
