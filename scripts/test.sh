#!/usr/bin/env bash
# Installs what is missing, then runs every test: the Release build, an ASan+UBSan build, a TSan build of the
# concurrent subsystems, the installed package with the example programs and the whole job, and a
# bounded run of every fuzz target.
#   KIV_JOBS          parallel build and test jobs (default: nproc)
#   KIV_FUZZ_SECONDS  seconds per fuzz target (default 30); 0 skips the fuzz stage
#   KIV_WHOLE_JOB_DONE 1 leaves out the whole job (.ci/run has just run scripts/whole_job.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${KIV_JOBS:-$(nproc)}
fuzz_seconds=${KIV_FUZZ_SECONDS:-30}
for value in "$jobs" "$fuzz_seconds"; do
    [[ $value =~ ^[0-9]+$ ]] || { echo "KIV_JOBS and KIV_FUZZ_SECONDS take a whole number, not '$value'" >&2; exit 2; }
done
[ "$jobs" -gt 0 ] || { echo "KIV_JOBS must be at least 1" >&2; exit 2; }
scripts/install_packages.sh
export KIV_JOBS=$jobs
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

configure_and_build() {  # dir, extra cmake args...
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

echo "== Release"
configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build/release -j "$jobs" --output-on-failure

echo "== ASan+UBSan"
configure_and_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_SANITIZE=address,undefined \
    -DKIV_BUILD_BENCHMARKS=OFF
ctest --test-dir build/asan -j "$jobs" --output-on-failure

echo "== TSan (concurrent subsystems)"
configure_and_build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_SANITIZE=thread \
    -DKIV_BUILD_BENCHMARKS=OFF
ctest --test-dir build/tsan -j "$jobs" --output-on-failure -L tsan

echo "== Install and example host"
rm -rf build/stage build/example
cmake --install build/release --prefix build/stage >/dev/null
# The installed library exports the .NET binding's names and its own, nothing else.
tests/binding/check_exports.sh build/stage/lib/libkivUtilities.so build/release/tests/binding/exported_names.txt \
    tests/binding/library_exports.txt tests/binding/binding_additions.txt 479
cmake -S examples -B build/example -G Ninja -DCMAKE_PREFIX_PATH="$PWD/build/stage" >/dev/null
cmake --build build/example
LD_LIBRARY_PATH="$PWD/build/stage/lib:${LD_LIBRARY_PATH:-}" build/example/kiv_example_host

echo "== Example host against the simulated device"
LD_LIBRARY_PATH="$PWD/build/stage/lib:${LD_LIBRARY_PATH:-}" tests/support/run_in_netns.sh \
    build/release/tests/support/kiv_simulated_device_host build/example/kiv_example_host

if [ "${KIV_WHOLE_JOB_DONE:-}" = 1 ]; then
    echo "== Whole job: already run and checked (KIV_WHOLE_JOB_DONE=1)"
else
    echo "== Whole job: both programs against the simulated device, in process and by address, every file checked"
    scripts/whole_job.sh
fi

# libFuzzer reads -max_total_time=0 as "no limit", so 0 means no fuzz stage at all.
if [ "$fuzz_seconds" -eq 0 ]; then
    echo "== Fuzz: skipped (KIV_FUZZ_SECONDS=0)"
else
    echo "== Fuzz (${fuzz_seconds}s per target)"
    CC=clang CXX=clang++ configure_and_build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKIV_SANITIZE=address,undefined -DKIV_BUILD_FUZZERS=ON -DKIV_BUILD_TESTS=OFF \
        -DKIV_BUILD_BENCHMARKS=OFF
    scripts/run_fuzzers.sh build/fuzz "$fuzz_seconds"
fi

echo "All test stages passed."
