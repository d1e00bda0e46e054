#!/usr/bin/env bash
# Fails when a C++ file that git knows (tracked, or new and not ignored) differs from what clang-format makes
# of it with the project's .clang-format; names each such file.
set -uo pipefail
cd "$1" || exit 2
mapfile -t files < <( { git ls-files; git ls-files --others --exclude-standard; } | grep -E '\.(cpp|h|hpp|c)$' | sort -u)
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
report=$(clang-format --dry-run --Werror "${existing[@]}" 2>&1)
if [ -n "$report" ]; then
  printf 'not formatted (run clang-format -i on them):\n' >&2
  printf '%s\n' "$report" | grep -oE '^[^:]+\.(cpp|h|hpp|c):[0-9]+' | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
  exit 1
fi
echo "${#existing[@]} files formatted"
