#!/usr/bin/env bash
# Builds plughost and the plug-ins (not the tests or benchmarks: scripts/test.sh builds those in the same build
# folder) and runs plughost on the example scenes; results go to out/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
echo "Building plughost, the plug-ins and the test plug-ins of the host_* scenes into build/ (the tests and benchmarks are left to scripts/test.sh)."
"$root/scripts/build.sh" "$root/build" --target showcase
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
