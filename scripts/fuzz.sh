#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan, UBSan, libFuzzer) and runs each for SECONDS (default 60) on its seed
# corpus: the examples and the hostile fixtures. A finding fails the script and leaves its input in build-fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build-fuzz"
"$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLUGHOST_SANITIZE=ON -DPLUGHOST_FUZZ=ON -DPLUGHOST_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target fuzz_scene fuzz_obj
for name in scene obj; do
  work="$build/corpus-$name"
  mkdir -p "$work"
  seeds=("$root/fuzz/corpus/$name")
  [ "$name" = scene ] && seeds+=("$root/examples")
  [ "$name" = obj ] && seeds+=("$root/examples/meshes")
  echo "fuzzing the $name reader for ${seconds}s"
  (cd "$build" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$name" -dict="$root/fuzz/$name.dict" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 "$work" "${seeds[@]}")
done
