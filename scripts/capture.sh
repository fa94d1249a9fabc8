#!/usr/bin/env bash
# Records a few seconds of raw data into a CSV and a Zarn file under build/capture with
# the capture example: from the device at host:port when one is given, else from a
# simulated device inside a private network namespace. Installs and builds what is
# missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KIV_JOBS:-$(nproc)}

scripts/install_packages.sh

# Build output goes to a log, shown only when a step fails.
log=build/capture-build.log
mkdir -p build
quiet() { "$@" >"$log" 2>&1 || { tail -n 60 "$log"; echo "capture: '$*' failed (log: $log)" >&2; exit 1; }; }
quiet cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
quiet cmake --build build/release -j "$jobs"
quiet cmake --install build/release --prefix build/stage
quiet cmake -S examples -B build/example -G Ninja -DCMAKE_PREFIX_PATH="$PWD/build/stage"
quiet cmake --build build/example
mkdir -p build/capture
if [ $# -gt 0 ]; then
    exec build/example/kiv_capture -o build/capture "$@"
fi
exec tests/support/run_in_netns.sh build/example/kiv_capture -o build/capture
