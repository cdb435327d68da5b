#!/usr/bin/env bash
# Installs the Debian packages the project builds with, when any is missing.
set -euo pipefail
# libopenblas0-serial: an optimised single-threaded BLAS for SuperLU (in place of the reference one), so
# the smoothing solves run faster and stay deterministic on a machine. jq: scripts/plugins_doc.sh reads
# plughost describe --json. python3: scripts/format-examples.sh lays out the example scenes keeping each number's
# text, which jq does not.
packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsuperlu-dev libblas-dev libopenblas0-serial nlohmann-json3-dev libtinyobjloader-dev libcli11-dev
  libpng-dev libeigen3-dev libnoise-dev clang-format
  libstb-dev fonts-dejavu-core
  libtiff-dev libfast-float-dev
  libembree-dev
  jq python3
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
