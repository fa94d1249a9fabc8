#!/usr/bin/env bash
# The library's whole job, by its C++ program and by its C# twin: scan, connect, identity
# and IP settings, the parameter set into a .mirl file, a few seconds of raw data into a
# CSV and a Zarn file, the history into a CSV file; the files go under build/whole_job.
# Given host:port, against that device; otherwise, inside a private network namespace,
# against a simulated device that each program plays itself, then by address against the
# same device played in a process of its own, and every file written is checked with the
# test tree's independent readers. Installs and builds what is missing first.
#   scripts/whole_job.sh [host:port]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KIV_JOBS:-$(nproc)}
[ $# -le 1 ] || { echo "usage: scripts/whole_job.sh [host:port]" >&2; exit 2; }

scripts/install_packages.sh

# Build output goes to a log, shown only when a step fails.
log=build/whole-job-build.log
mkdir -p build
quiet() { "$@" >"$log" 2>&1 || { tail -n 60 "$log"; echo "whole job: '$*' failed (log: $log)" >&2; exit 1; }; }
quiet cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
quiet cmake --build build/release -j "$jobs"
quiet cmake --install build/release --prefix build/stage
quiet cmake -S examples -B build/example -G Ninja -DCMAKE_PREFIX_PATH="$PWD/build/stage"
quiet cmake --build build/example -j "$jobs"
[ -f build/example/WholeJob.exe ] || { echo "whole job: the C# program was not built (is mcs installed?)" >&2; exit 1; }

out=build/whole_job
rm -rf "$out" && mkdir -p "$out/cpp" "$out/csharp"
# Mono finds the library and the played device's shared object on the library path.
export LD_LIBRARY_PATH="$PWD/build/stage/lib:$PWD/build/example${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
if [ $# -gt 0 ]; then
    echo "== C++: against $1"
    build/example/kiv_whole_job -o "$out/cpp" "$1"
    echo "== C#: against $1"
    mono build/example/WholeJob.exe -o "$out/csharp" "$1"
    exit 0
fi
echo "== C++: against the simulated device"
tests/support/run_in_netns.sh build/example/kiv_whole_job -o "$out/cpp"
echo "== C#: against the simulated device"
tests/support/run_in_netns.sh mono build/example/WholeJob.exe -o "$out/csharp"
# Once more by address, as against a real device: the same device played in a process of
# its own.
mkdir -p "$out/cpp_by_address" "$out/csharp_by_address"
echo "== C++: against the simulated device by its address"
tests/support/run_in_netns.sh build/example/kiv_play_device build/example/kiv_whole_job -o "$out/cpp_by_address"
echo "== C#: against the simulated device by its address"
tests/support/run_in_netns.sh build/example/kiv_play_device mono build/example/WholeJob.exe \
    -o "$out/csharp_by_address"
# 2 s at 10 kHz per raw-data file; the played device holds the example history.
for dir in "$out/cpp" "$out/csharp" "$out/cpp_by_address" "$out/csharp_by_address"; do
    build/release/tests/acquisition/kiv_whole_job_check "$dir" 20000 tests/acquisition/data/history_without_drift.csv
done
