#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the examples need and that
# this machine lacks (apt-get, as root or through sudo); does nothing when all are there.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          zlib1g-dev protobuf-compiler libprotobuf-dev libzip-dev
          clang libclang-rt-14-dev iproute2 util-linux
          # .NET binding: its generator, and the C# test host on Mono
          python3 mono-mcs mono-runtime libmono-system-core4.0-cil)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
