#!/usr/bin/env bash
# scripts/build.sh BUILD_DIR [cmake options...]: configures and builds the whole tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
