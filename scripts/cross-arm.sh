#!/usr/bin/env bash
# Cross-builds everything the panel runs (every library, moldhmi, kuvdemo,
# kuvfifotool, kuvuictool) and the tests for 32-bit ARM Linux (armhf) into
# build-armhf/, warnings as errors, and runs the tests under qemu-user.
#   scripts/cross-arm.sh            build, then every test
#   scripts/cross-arm.sh -L regex   build the deliverables and the test programs the
#                                   regex matches, then run those (labels are program names)
#   KUV_ARM_TESTS=none scripts/cross-arm.sh   build only
#   KUV_ARM_BENCH=1 scripts/cross-arm.sh      also the panel's start-up and idle
#                                             figures under emulation (not a panel's)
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
# With a label filter only the deliverables and the test programs it names
# are built (the labels are the programs' names), as in the sanitizer runs.
if [ "${1:-}" = -L ] && [ -n "${2:-}" ]; then
  targets=$(cmake --build "$build" --target help | sed -n 's/^\([A-Za-z_0-9]*\): .*/\1/p' | grep -E "$2" | sort -u || true)
  cmake --build "$build" -j "$jobs" --target deliverables $targets
else
  cmake --build "$build" -j "$jobs"
fi
built=$(date +%s)
echo "cross-arm: build took $((built - start)) s"

rc=0
if [ "${KUV_ARM_TESTS:-}" != none ]; then
  (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900 "$@") || rc=$?
  echo "cross-arm: build took $((built - start)) s, tests under qemu-user $(( $(date +%s) - built )) s"
fi

# The two panel benchmarks only (the build leaves every benchmark out), then
# the build folder as it was.
if [ -n "${KUV_ARM_BENCH:-}" ]; then
  cmake -S . -B "$build" -DKUV_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j "$jobs" --target moldhmi_startup_bench moldhmi_idle_bench
  (cd "$build/bench" &&
    ../../cmake/qemu-armhf.sh ./moldhmi_startup_bench --benchmark_filter='ProgramStart|ReferenceStart' &&
    ../../cmake/qemu-armhf.sh ./moldhmi_idle_bench) || rc=$?
  cmake -S . -B "$build" -DKUV_BUILD_BENCH=OFF >/dev/null
fi
exit $rc
