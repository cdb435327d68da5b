#!/usr/bin/env bash
# Checks that tracked C/C++ files follow .clang-format: prints the files that do not and exits 1 when there are any.
#   scripts/check-format.sh                 every tracked C/C++ file
#   scripts/check-format.sh FILE...         only these files
#   scripts/check-format.sh --since REV     the C/C++ files changed since REV (e.g. main, HEAD~3)
#   scripts/check-format.sh --fix [...]     formats the same files in place instead (the `format` build target)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
clang_format=${CLANG_FORMAT:-clang-format}
patterns=('*.cpp' '*.cc' '*.c' '*.h' '*.hpp')

fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi
files=()
if [ "${1:-}" = "--since" ]; then
  [ $# -eq 2 ] || { echo "usage: $0 [--fix] --since REV" >&2; exit 2; }
  mapfile -t files < <(git diff --name-only --diff-filter=d "$2" -- "${patterns[@]}")
elif [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- "${patterns[@]}")
fi
[ ${#files[@]} -gt 0 ] || exit 0

if [ $fix -eq 1 ]; then
  exec "$clang_format" -i --style=file "${files[@]}"
fi
# One clang-format run for all files; each file that needs changes is named in its warnings. Without
# --Werror the run fails only when it cannot check a file at all.
status=0
report=$("$clang_format" --dry-run --style=file "${files[@]}" 2>&1 >/dev/null) || status=$?
if [ $status -ne 0 ]; then
  printf '%s\n' "$report" >&2
  exit 2
fi
unformatted=$(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
  echo "Not formatted (run clang-format -i on them, or build the format target):"
  printf '%s\n' "$unformatted"
  exit 1
fi
