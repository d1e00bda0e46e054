#!/usr/bin/env bash
# Usage: check_exports.sh <module.so>...
# Every view plug-in and display module hands its host its export GetInterface; nothing else of it (a
# plug-in's resource table neither) is visible to the host or to the other modules. Fails naming each module
# that exports more, or lacks GetInterface.
set -uo pipefail
failed=0
for plugin in "$@"; do
  if [[ ! -f "$plugin" ]]; then
    echo "$plugin: missing" >&2
    failed=1
    continue
  fi
  # Global and GNU-unique definitions of the dynamic symbol table (lower-case letters but u are local).
  exports=$(nm -D --defined-only "$plugin" | awk '$2 ~ /^[A-Zu]$/ {print $3}' | sort)
  extra=$(grep -vx GetInterface <<<"$exports")
  if [[ -n "$extra" ]]; then
    echo "$(basename "$plugin") exports more than GetInterface:" >&2
    sed 's/^/  /' <<<"$extra" | head -20 >&2
    failed=1
  fi
  if ! grep -qx GetInterface <<<"$exports"; then
    echo "$(basename "$plugin") does not export GetInterface" >&2
    failed=1
  fi
done
if [[ $failed -eq 0 ]]; then
  echo "$# modules export GetInterface only"
fi
exit $failed
