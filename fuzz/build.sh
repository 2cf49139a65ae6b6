#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/, apart from the g++ builds.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVO_FUZZ=ON \
    -DRUVO_BUILD_TESTS=OFF -DRUVO_BUILD_BENCH=OFF -DRUVO_BUILD_DESKTOP=OFF >/dev/null
fi
cmake --build build-fuzz -j2 --target ruvo_fuzz_host_line ruvo_fuzz_shell_integration
