#!/usr/bin/env bash
# scripts/build.sh BUILD_DIR [--target NAME] [cmake options...]: configures and builds into BUILD_DIR, the whole
# tree or only the named target (the showcase builds `showcase`).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true
target=()
if [ "${1:-}" = "--target" ]; then
  target=(--target "$2")
  shift 2
fi
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" "${target[@]}"
