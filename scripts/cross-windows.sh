#!/usr/bin/env bash
# The Windows deliverables and their check:
#   1. scripts/setup-windows.sh (cross compilers, Wine, the third-party
#      libraries; once per machine);
#   2. the i386 deliverables in build-win32/ (warnings are errors): the DLLs
#      libkuv_<part>-2.dll, kuvuictool.exe and, with the window part,
#      viewdemo.exe, in build-win32/bin/ with the toolchain's runtime DLLs;
#   3. the imports of every i386 DLL and program: Windows system DLLs, the
#      toolchain's runtime and the project's own DLLs only (a failure names the
#      binary and the DLL), and none of the thread library's calls that take a
#      timespec; then the i386 build installed into build-win32/installtest/
#      and a program built against that copy (cmake/installtest/run.cmake,
#      the test install.consumer) through find_package and pkg-config, whose
#      unit that includes <thread> before the framework must not call those
#      calls either; and no shared unit of the build (outside the platform
#      folders) sees a Windows macro that renames a name of the framework
#      (scripts/check-layers.py --windows);
#   4. the same sources as an x86_64 Windows build with its tests in
#      build-win64/, and those tests under wine64 (ctest; a test that cannot
#      run under Wine skips itself by name with its reason);
#   5. kuvuictool.exe under Wine against the Linux kuvuictool on every form of
#      the repository: the same header byte for byte (but the line with the
#      time of the run), also from a copy with CRLF line ends named by a
#      Windows path.
# `scripts/cross-windows.sh -L regex` runs only the tests whose label (test
# program) matches, and builds only those of the x86_64 test programs.
# Prints the time of each step. Run it pinned to the cores it may use
# (taskset -c 2-5 bash scripts/cross-windows.sh): every process it starts,
# Wine's server included, keeps the pinning. KUV_WINDOWS_PARTS (a CMake list)
# names the parts to build; by default those ported to Windows so far.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
parts=${KUV_WINDOWS_PARTS:-kernel;uiconv;translator;network;database;datastorage;controldata;protocol;plccommon;datatransfer;painting;window;viewdemo}
test_args=("$@")
start=$SECONDS

step() {
  local name=$1 s=$SECONDS
  shift
  echo "cross-windows: $name"
  "$@"
  echo "cross-windows: $name: $((SECONDS - s)) s"
}

# A check that fails the run at its end, after the other checks ran.
failed=()
check() {
  local name=$1 s=$SECONDS
  shift
  echo "cross-windows: $name"
  if "$@"; then
    echo "cross-windows: $name: $((SECONDS - s)) s"
  else
    echo "cross-windows: $name FAILED ($((SECONDS - s)) s)"
    failed+=("$name")
  fi
}

configure() {
  local dir=$1 arch=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$arch.cmake" "-DKUV_PARTS=$parts" "$@" >/dev/null
}

build_i386() {
  configure build-win32 i686 -DKUV_BUILD_TESTS=OFF
  cmake --build build-win32 -j "$jobs"
}

# Every DLL and program of the build may import these only: the Windows
# system, the toolchain's runtime and the project's own DLLs.
allowed='^(kernel32|user32|gdi32|advapi32|shell32|ws2_32|msvcrt|ole32|bcrypt|winmm|iphlpapi|api-ms-win-[a-z0-9-]+|libstdc\+\+-6|libgcc_s_dw2-1|libgcc_s_seh-1|libwinpthread-1|libkuv_[a-z]+-2|libviewdemo_core-2)\.dll$'

check_imports() {
  local dir=$1 objdump=$2 bad=0 f dll
  for f in "$dir"/bin/*.dll "$dir"/bin/*.exe; do
    [ -e "$f" ] || continue
    while read -r dll; do
      if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
        echo "cross-windows: $(basename "$f") imports $dll, which is neither a Windows system DLL nor the toolchain's runtime" >&2
        bad=1
      fi
    done < <("$objdump" -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p')
  done
  [ $bad -eq 0 ] && echo "cross-windows: the imports of $(ls "$dir"/bin/*.dll "$dir"/bin/*.exe | wc -l) binaries in $dir/bin are allowed"
  check_timespec_imports "$dir" "$objdump" || bad=1
  return $bad
}

# The thread library's calls that take a timespec keep the C runtime's default
# time_t (32 bits on i386): the project's 64-bit time_t reaches them only
# through the kernel's own calls (kernel/platform/kuvtime_win.h), so none of
# the project's DLLs and programs imports them.
timespec_calls='^(clock_gettime|clock_settime|clock_getres|clock_nanosleep|nanosleep|__pthread_clock_nanosleep|pthread_cond_timedwait|pthread_mutex_timedlock|pthread_rwlock_timedrdlock|pthread_rwlock_timedwrlock|pthread_delay_np|sem_timedwait|_pthread_time_in_ms_from_timespec|_pthread_rel_time_in_ms)$'

check_timespec_imports() {
  local dir=$1 objdump=$2 bad=0 f call
  for f in "$dir"/bin/*.dll "$dir"/bin/*.exe; do
    [ -e "$f" ] || continue
    case $(basename "$f") in libstdc++-6.dll|libgcc_s_*.dll|libwinpthread-1.dll) continue ;; esac
    while read -r call; do
      if echo "$call" | grep -Eq "$timespec_calls"; then
        echo "cross-windows: $(basename "$f") calls $call of libwinpthread-1.dll, whose timespec has the runtime's time_t, not the project's" >&2
        bad=1
      fi
    done < <("$objdump" -p "$f" | awk '/DLL Name:/ { dll = tolower($3); next }
                                       dll == "libwinpthread-1.dll" && NF == 3 && $1 ~ /^[0-9a-f]+$/ { print $3 }')
  done
  [ $bad -eq 0 ] && echo "cross-windows: no binary in $dir/bin hands its timespec to the thread library"
  return $bad
}

# A program of an application developer for i386 Windows, against an
# installed copy of the i386 build (not run: there is no i386 Wine here).
install_consumer_i386() {
  cmake -DKUV_BUILD="$root/build-win32" -DKUV_SOURCE="$root/cmake/installtest" -DKUV_WINDOWS=ON \
    -DKUV_TOOLCHAIN="$root/cmake/toolchain-mingw-i686.cmake" -DKUV_CXX=i686-w64-mingw32-g++-posix \
    -DKUV_OBJDUMP=i686-w64-mingw32-objdump \
    -DKUV_PKG_CONFIG_LIBDIR="${KUV_MINGW_PREFIX:-/opt/kuv-mingw}/i686-w64-mingw32/lib/pkgconfig" \
    -P cmake/installtest/run.cmake
}

# With a label filter (-L regex) only the deliverables and the test programs
# it names are built and run (the labels are the programs' names).
build_x86_64() {
  configure build-win64 x86_64
  if [ "${test_args[0]:-}" = -L ] && [ -n "${test_args[1]:-}" ]; then
    local targets
    targets=$(cmake --build build-win64 --target help | sed -n 's/^\([A-Za-z_0-9]*\): .*/\1/p' |
              grep -E "${test_args[1]}" | sort -u || true)
    cmake --build build-win64 -j "$jobs" --target deliverables $targets
  else
    cmake --build build-win64 -j "$jobs"
  fi
}

# The tests share one Wine prefix and one Wine server. The prefix is made
# (on the first run, a few seconds) or brought up to date first, as
# scripts/kuv-wine.sh makes it: with the null graphics driver (without a
# display, top-level windows such as the hidden one that takes the session's
# end are made as on a desktop), under a Wine server of its own that ends
# with the making, so that no Wine system process comes up before the driver
# is set. Then the server is started persistent: it stays up while the tests
# start and end their programs (many at once; a server that is shutting down
# refuses new programs), and no test program starts a server of its own,
# which would inherit the program's output pipe and keep ctest waiting for
# its end. The first program under it, wineboot, starts Wine's system
# processes (services, devices, the desktop), which stay up with the server.
# The output of all three goes to build-win64/wineboot.log. Every Wine
# process inherits the pinning of this script (taskset).
wine_prefix=$root/build-win64/wineprefix
wine_env=(env WINEPREFIX="$wine_prefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
start_wine() {
  # A server left by an earlier run of this prefix ends first, with its programs.
  stop_wine
  mkdir -p "$wine_prefix"
  local log=$root/build-win64/wineboot.log
  : >"$log"
  if ! WINEPREFIX="$wine_prefix" scripts/kuv-wine.sh --make-prefix build-win64 "$log" </dev/null; then
    return 1
  fi
  if ! "${wine_env[@]}" /usr/lib/wine/wineserver -p </dev/null >>"$log" 2>&1; then
    echo "cross-windows: the Wine server of $wine_prefix did not start:" >&2
    cat "$log" >&2
    return 1
  fi
  if ! WINEPREFIX="$wine_prefix" scripts/kuv-wine.sh --boot build-win64 "$log" </dev/null; then
    return 1
  fi
}
stop_wine() {
  "${wine_env[@]}" /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true
  "${wine_env[@]}" /usr/lib/wine/wineserver -w </dev/null >/dev/null 2>&1 || true
}
trap stop_wine EXIT

# Without HOME, TMPDIR and XDG_CONFIG_HOME, which Windows has not (Wine would
# hand the programs the Linux ones): scripts/kuv-wine.sh leaves them out of
# every program it runs, and the tests run without them from the start too.
run_tests() {
  (cd build-win64 && env -u HOME -u TMPDIR -u XDG_CONFIG_HOME \
     ctest -j "$jobs" --timeout 600 --output-on-failure "${test_args[@]}")
}

# The Linux tool of the normal build (configured when missing).
native_uictool() {
  [ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$jobs" --target kuvuictool >/dev/null
}

compare_uictool() {
  local out form n bad=0 count=0
  out=$(mktemp -d)
  # Wine's files are the machine's; its own temporary folder holds nothing of ours.
  while IFS= read -r form; do
    n=$(echo "$form" | tr '/' '_')
    count=$((count + 1))
    local rl=0 rw=0
    build/bin/kuvuictool -o "$out/$n.linux" "$form" 2>"$out/$n.linux.err" || rl=$?
    scripts/kuv-wine.sh build-win64/bin/kuvuictool.exe -o "$out/$n.windows" "$form" 2>"$out/$n.windows.err" || rw=$?
    if [ $rl -ne $rw ] || ! cmp -s <(grep -v '^\*\* Created:' "$out/$n.linux" 2>/dev/null) \
                                  <(grep -v '^\*\* Created:' "$out/$n.windows" 2>/dev/null) ||
       ! cmp -s "$out/$n.linux.err" <(tr -d '\r' < "$out/$n.windows.err" | grep -v '^kuv-wine.sh: '); then
      echo "cross-windows: kuvuictool.exe differs from the Linux tool on $form" >&2
      diff <(grep -v '^\*\* Created:' "$out/$n.linux" 2>/dev/null) \
           <(grep -v '^\*\* Created:' "$out/$n.windows" 2>/dev/null) | head -10 >&2 || true
      bad=1
    fi
  done < <(git ls-files '*.ui')
  # CRLF line ends and Windows paths (drive letter, backslashes) for input
  # and output; written twice, the second run replaces the first header.
  local form=moldhmi/forms/clamp.ui
  sed 's/$/\r/' "$form" > "$out/clamp.ui"
  build/bin/kuvuictool -o "$out/clamp.linux" "$form" 2>/dev/null
  local winout="Z:${out//\//\\}\\clamp.h"
  local winin="Z:${out//\//\\}\\clamp.ui"
  for _ in 1 2; do
    if ! scripts/kuv-wine.sh build-win64/bin/kuvuictool.exe -o "$winout" "$winin" 2>/dev/null; then
      echo "cross-windows: kuvuictool.exe failed on $winin" >&2
      bad=1
    fi
  done
  # The Linux tool named the form clamp.ui too, from its own folder.
  if ! cmp -s <(grep -v '^\*\* Created:' "$out/clamp.linux") <(grep -v '^\*\* Created:' "$out/clamp.h" 2>/dev/null); then
    echo "cross-windows: kuvuictool.exe gives another header for a CRLF form named by a Windows path" >&2
    bad=1
  fi
  [ $bad -eq 0 ] && echo "cross-windows: kuvuictool.exe gives the Linux tool's header for all $count forms and for a CRLF form named by a Windows path"
  rm -rf "$out"
  return $bad
}

step "setup" bash scripts/setup-windows.sh
step "i386 build (build-win32, parts: $parts)" build_i386
check "i386 imports" check_imports build-win32 i686-w64-mingw32-objdump
check "i386 program against the installed copy" install_consumer_i386
check "i386 shared units without Windows macros" python3 scripts/check-layers.py --windows build-win32
step "x86_64 build with tests (build-win64)" build_x86_64
check "x86_64 imports" check_imports build-win64 x86_64-w64-mingw32-objdump
step "Wine server and prefix" start_wine
check "tests under wine64" run_tests
step "native kuvuictool" native_uictool
check "kuvuictool.exe against the Linux tool" compare_uictool
if [ ${#failed[@]} -gt 0 ]; then
  echo "cross-windows: failed after $((SECONDS - start)) s: ${failed[*]}" >&2
  exit 1
fi
echo "cross-windows: done in $((SECONDS - start)) s"
