#!/usr/bin/env bash
# Checks the layout of every C/C++ file, builds and runs every test. With CI set, also runs the tests under
# AddressSanitizer and UBSan and each fuzz target for 60 seconds (scripts/fuzz.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# Every tracked C/C++ file follows .clang-format.
"$root/scripts/check-format.sh"
# No tracked file's name or text carries the foreign prefix the interface once had (the bracket keeps this
# line from matching itself).
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  if git -C "$root" ls-files | grep -i '[c]4d' || git -C "$root" grep -n -i '[c]4d'; then
    echo "These tracked file names or lines carry the old prefix; use the project's own names." >&2
    exit 1
  fi
fi
# The example scenes are laid out for reading, as scripts/format-examples.sh writes them.
"$root/scripts/format-examples.sh" --check
"$root/scripts/build.sh" "$root/build"
# Each host area calls only the areas below it (the layer table in docs/architecture.md).
"$root/scripts/check-layers.sh" "$root/build"
# docs/plugins.md is made from the built plug-ins' descriptions; it must be current.
"$root/scripts/plugins_doc.sh" --check
(cd "$root/build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
if [ "${CI:-}" = "true" ] || [ "${SANITIZE:-}" = "1" ]; then
  "$root/scripts/build.sh" "$root/build-asan" -DPLUGHOST_SANITIZE=ON -DPLUGHOST_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  # The allocation sweep over the example scenes refuses four requests per scene here (twelve in the normal
  # build): a sanitized render of the larger scenes takes minutes.
  (cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 PLUGHOST_SWEEP_RUNS=4 \
     ctest --output-on-failure --parallel "$(nproc)" --timeout 900)
fi
if [ "${CI:-}" = "true" ]; then
  "$root/scripts/fuzz.sh" 60
fi
