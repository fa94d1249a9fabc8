#!/usr/bin/env bash
# Records a few seconds of raw data into a CSV and a Zarn file under build/capture with
# the capture example: from the device at host:port when one is given, else from a
# simulated device inside a private network namespace. Builds what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KIV_JOBS:-$(nproc)}

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs" >/dev/null
cmake --install build/release --prefix build/stage >/dev/null
cmake -S examples -B build/example -G Ninja -DCMAKE_PREFIX_PATH="$PWD/build/stage" >/dev/null
cmake --build build/example >/dev/null
mkdir -p build/capture
if [ $# -gt 0 ]; then
    exec build/example/kiv_capture -o build/capture "$@"
fi
exec tests/support/run_in_netns.sh build/example/kiv_capture -o build/capture
