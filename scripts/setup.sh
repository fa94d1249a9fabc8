#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, then builds the Release tree.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_packages.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release
