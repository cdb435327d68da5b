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
  # Scenes named host_* play the host's own test tool, which lives with the test plug-ins.
  plugins="$root/build/plugins"
  [[ "$name" == host_* ]] && plugins="$root/build/test-plugins"
  "$root/build/apps/plughost/plughost" run "$scene" --out "$root/out/$name" --plugins "$plugins"
done
