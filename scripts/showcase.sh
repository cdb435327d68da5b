#!/usr/bin/env bash
# Builds the project and runs plughost on the example scenes; results go to out/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
mkdir -p "$root/out"
"$root/build/apps/plughost/plughost" plugins --plugins "$root/build/plugins"
for scene in "$root"/examples/*.json; do
  name=$(basename "$scene" .json)
  echo "== $name"
  "$root/build/apps/plughost/plughost" run "$scene" --out "$root/out/$name" --plugins "$root/build/plugins"
done
