#!/usr/bin/env bash
# Builds and runs every test. With CI set, also runs the tests under AddressSanitizer and UBSan and each fuzz
# target for 60 seconds (scripts/fuzz.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
if [ "${CI:-}" = "true" ] || [ "${SANITIZE:-}" = "1" ]; then
  "$root/scripts/build.sh" "$root/build-asan" -DPLUGHOST_SANITIZE=ON -DPLUGHOST_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  (cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure --parallel "$(nproc)" --timeout 900)
fi
if [ "${CI:-}" = "true" ]; then
  "$root/scripts/fuzz.sh" 60
fi
