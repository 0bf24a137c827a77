#!/usr/bin/env bash
# Builds and runs tests under the sanitizers; any report fails the run.
#   scripts/sanitize.sh tsan   ThreadSanitizer: the test programs of everything that uses threads
#   scripts/sanitize.sh asan   AddressSanitizer and UndefinedBehaviorSanitizer: every test program
# A second argument, a regular expression, keeps only the test programs of
# those whose names match (CI's subset on a small machine); only they and the
# libraries they link are built.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:?tsan or asan}"
subset="${2:-}"
jobs="${JOBS:-$(nproc)}"
root="$PWD"
# Sanitizer builds skip the benchmarks and do not optimise: they exist to run the
# tests, and unoptimised instrumented code compiles two to three times faster.
common=(-G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O0 -g1"
        -DKUV_BUILD_BENCH=OFF -DKUV_FUZZ_REPLAY_RUNS=500)

case "$kind" in
tsan)
  dir=build-tsan
  cmake -S . -B "$dir" "${common[@]}" -DKUV_TSAN=ON >/dev/null
  # The threaded parts: kernel objects, loops, threads, locks, pool, data sensor,
  # window messages and fifo; the window system with its input receiver; the
  # storage and mirror; the PLC link, protocols and
  # distribution; control data on a shared connection; sockets moved to a thread;
  # the data-bound spin boxes and the panel, which run the PLC link beside the GUI;
  # the real program, started and stopped (SIGINT, SIGTERM) while its PLC writes;
  # the plot's sample thread, which hands samples to the GUI thread; the painter's
  # text measurement, shared by every thread that draws; the text nulls, shared
  # by every thread, and the text blocks, dropped on other threads than their makers'.
  pattern='^kuv_kernel_(object|thread|threadpool|locks|eventloop|firstpost|datasensor|datasensorqueue|winmessage|shmfifo|concurrent|variant|holderpool|list|string|bytearray|blockcache)_test$|^kuv_(datastorage|plccommon|datatransfer|protocol|controldata|database)_[a-z0-9_]*_test$|^kuv_network_udp_test$|^kuv_ilom_[a-z0-9_]*_test$|^kuv_serialport_[a-z0-9_]*_test$|^kuv_window_(input|server|display|records|widgetinput|itemblocks)_test$|^kuv_sensor_[a-z0-9_]*_test$|^kuv_plot_samplethread_test$|^kuv_painting_paintertext_test$|^moldhmi_(mainwindow|padparts|pages|program)_test$'
  ;;
asan)
  dir=build-asan
  cmake -S . -B "$dir" "${common[@]}" -DKUV_ASAN=ON >/dev/null
  pattern='_test$|_fuzzreplay_'
  ;;
*)
  echo "sanitize: unknown kind $kind (tsan or asan)" >&2
  exit 2
  ;;
esac

targets=$(cmake --build "$dir" --target help | sed -n 's/^\([A-Za-z_0-9]*\): .*/\1/p' | grep -E "$pattern" |
          grep -E "${subset:-.}" | sort -u || true)
[ -n "$targets" ] || { echo "sanitize: no $kind targets found" >&2; exit 1; }
cmake --build "$dir" -j "$jobs" --target $targets

# Randomized tests run a fifth of their rounds here; the normal build runs all.
export KUV_SANITIZED=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/sanitizers/tsan.supp"
# Allocation stacks come from the frame-pointer unwinder: they stop inside
# libraries built without frame pointers, which is enough for the suppressions
# (they name a library), and the full unwinder made every test several times slower.
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1 strict_string_checks=1 detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$root/scripts/sanitizers/ubsan.supp"
labels="^($(echo $targets | tr ' ' '|'))\$"
cd "$dir"
ctest --output-on-failure -j "$jobs" --timeout 900 -L "$labels"
