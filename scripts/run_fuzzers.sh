#!/usr/bin/env bash
# run_fuzzers.sh BUILD_DIR SECONDS: runs every fuzz target of the build for SECONDS on a
# copy of its seed corpus, several at once; fails when any target finds a crash, a leak
# or a time-out. KIV_JOBS targets run at once (default: nproc).
set -euo pipefail
build=$1
seconds=$2
# libFuzzer takes -max_total_time=0 as "run for ever"; a bounded run needs at least 1.
[[ $seconds =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] ||
    { echo "run_fuzzers.sh: SECONDS must be a whole number of at least 1, not '$seconds'" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_one() {
    local name=$1 build=$2 seconds=$3 root=$4 work=$5
    local corpus="$work/$name"
    mkdir -p "$corpus"
    [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$corpus/"
    local exe
    exe=$(find "$build/fuzz" -type f -name "$name" -perm -u+x | head -n1)
    if "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/$name-" "$corpus" >"$work/$name.log" 2>&1; then
        echo "fuzz $name: ok ($(ls "$corpus" | wc -l) corpus files)"
    else
        echo "fuzz $name: FAILED"; tail -n 60 "$work/$name.log"; return 1
    fi
}
export -f run_one

[ -s "$build/fuzzers.txt" ] || { echo "no fuzz targets"; exit 0; }
grep . "$build/fuzzers.txt" | xargs -P "${KIV_JOBS:-$(nproc)}" -I{} bash -c 'run_one "$@"' _ {} "$build" "$seconds" "$root" "$work"
