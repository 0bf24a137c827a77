#!/usr/bin/env bash
# Cross-builds everything the panel runs (every library, moldhmi, kuvdemo,
# kuvfifotool, kuvuictool) and the tests for 32-bit ARM Linux (armhf) into
# build-armhf/, warnings as errors, and runs the tests under qemu-user.
#   scripts/cross-arm.sh            build, then every test
#   scripts/cross-arm.sh -L regex   build, then the tests whose label (test program) matches
#   KUV_ARM_TESTS=none scripts/cross-arm.sh   build only
# Installs what it needs first (scripts/setup.sh arm). Benchmarks are not
# built; the fuzz replays run a tenth of the generated inputs of a native build.
# Prints how long the build and the tests took.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build-armhf}
jobs=${JOBS:-$(nproc)}

bash scripts/setup.sh arm

start=$(date +%s)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-armhf.cmake" \
  -DKUV_BUILD_BENCH=OFF -DKUV_FUZZ_REPLAY_RUNS=200 >/dev/null
cmake --build "$build" -j "$jobs"
built=$(date +%s)
echo "cross-arm: build took $((built - start)) s"

if [ "${KUV_ARM_TESTS:-}" = none ]; then
  exit 0
fi
rc=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900 "$@") || rc=$?
echo "cross-arm: build took $((built - start)) s, tests under qemu-user $(( $(date +%s) - built )) s"
exit $rc
