#!/usr/bin/env bash
# Runs a 64-bit Windows program of a Windows build under Wine: the emulator
# of the x86_64 cross build (CMAKE_CROSSCOMPILING_EMULATOR) for its tests.
# The program's DLLs are found in <build>/bin (beside the program's folder, or
# KUV_WINE_DLLS), the Wine prefix is the build's own (<build>/wineprefix, or
# WINEPREFIX). KUV_UNDER_WINE=1 tells the tests where they run, so that a test
# that cannot run under Wine skips itself by name with its reason.
# A prefix is made on its first use, with Wine's null graphics driver: on a
# machine without a display, top-level windows (the hidden one that takes the
# session's end) are then made as on a desktop. Its output goes to
# <prefix>/kuv-setup.log.
#   scripts/kuv-wine.sh --make-prefix <build> [<log>]
# makes (or brings up to date) the prefix of a build the same way, output to
# <log>: without a Wine server of the prefix running, the server of its
# making ends with it; a server that runs already (a persistent one started
# first) stays, and Wine's system processes start again under it.
#   scripts/kuv-wine.sh --boot <build> [<log>]
# starts Wine's system processes in the prefix so made, under the running
# Wine server. scripts/cross-windows.sh makes the prefix, starts its
# persistent server, then boots.
# A run of many programs (ctest) wants one persistent Wine server for the
# prefix, started before the first program with its output on /dev/null, as
# scripts/cross-windows.sh does: a server that a program starts holds the
# program's output pipe open after it ends, and one that is shutting down
# refuses new programs.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# Without address-space randomization: with it, Linux now and then puts a
# mapping where Wine's loader wants the system's shared page, and the program
# ends at once with status 1 ("failed to map the shared user data", seen
# only with Wine's error messages on).
# KUV_WINE64 and KUV_WINESERVER name another loader and server
# (scripts/tests/kuv-wine_test.sh).
wine64() {
  setarch "$(uname -m)" -R "${KUV_WINE64:-/usr/lib/wine/wine64}" "$@"
}
wineserver() {
  "${KUV_WINESERVER:-/usr/lib/wine/wineserver}" "$@"
}

# Whether a Wine server runs for the prefix now: `wineserver -w` returns at
# once when none does, and otherwise waits for its end (cut short here).
server_runs() {
  local status=0
  timeout 3 "${KUV_WINESERVER:-/usr/lib/wine/wineserver}" -w </dev/null >/dev/null 2>&1 || status=$?
  [ $status -eq 124 ]
}

# wineboot makes the prefix (or updates it); then the null graphics driver.
# The first program of a Wine server starts Wine's system processes (the
# desktop among them), and they keep the graphics driver set at that moment
# for every program of that server: here wineboot, before the driver is set.
# So they do not outlive the making. Without a server running, the server
# of the making ends with it (nothing else runs in the prefix meanwhile).
# Under a server someone started for the prefix (a persistent one, as for a
# run of many programs), which stays, they are ended and started again once
# the driver is set. Either way every program runs under system processes
# that came up with the driver. Output to the log $1.
setup_prefix() {
  local log=$1 shared=0
  mkdir -p "$WINEPREFIX"
  if server_runs; then
    shared=1
  fi
  if ! wine64 wineboot </dev/null >>"$log" 2>&1; then
    echo "kuv-wine.sh: wineboot failed in $WINEPREFIX (its output: $log)" >&2
    return 1
  fi
  if ! wine64 reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >>"$log" 2>&1; then
    echo "kuv-wine.sh: the null graphics driver could not be set in $WINEPREFIX (its output: $log)" >&2
    return 1
  fi
  if [ $shared -eq 1 ]; then
    if ! wine64 wineboot --kill --shutdown </dev/null >>"$log" 2>&1 || ! wine64 wineboot </dev/null >>"$log" 2>&1; then
      echo "kuv-wine.sh: Wine's system processes in $WINEPREFIX did not start again with the null graphics driver (its output: $log)" >&2
      return 1
    fi
  else
    # -k fails only when the server has ended already.
    wineserver -k </dev/null >>"$log" 2>&1 || true
    if ! wineserver -w </dev/null >>"$log" 2>&1; then
      echo "kuv-wine.sh: the Wine server that made $WINEPREFIX did not end (its output: $log)" >&2
      return 1
    fi
  fi
  touch "$WINEPREFIX/.kuv-prefix-ready"
}

case ${1:-} in
  --make-prefix|--boot)
    build=$(cd "$2" && pwd)
    export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
    log=${3:-$WINEPREFIX/kuv-setup.log}
    if [ "$1" = --make-prefix ]; then
      setup_prefix "$log"
    elif [ ! -e "$WINEPREFIX/.kuv-prefix-ready" ]; then
      echo "kuv-wine.sh: $WINEPREFIX is not made yet (scripts/kuv-wine.sh --make-prefix $2)" >&2
      exit 1
    elif ! wine64 wineboot </dev/null >>"$log" 2>&1; then
      echo "kuv-wine.sh: wineboot failed in $WINEPREFIX (its output: $log)" >&2
      exit 1
    fi
    exit
    ;;
esac

program=$1
build=$(cd "$(dirname "$program")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export KUV_UNDER_WINE=1
dlls=${KUV_WINE_DLLS:-$build/bin}
export WINEPATH="Z:${dlls//\//\\}"

# Programs started at once (ctest -j) make the prefix once: the first takes
# the lock, the others wait for it and find the prefix ready. The lock's
# descriptor is this subshell's alone: wineboot leaves Wine's server and
# system processes running, and a copy of it in them would hold the lock
# until they end.
if [ ! -e "$WINEPREFIX/.kuv-prefix-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -e "$WINEPREFIX/.kuv-prefix-ready" ]; then
      setup_prefix "$WINEPREFIX/kuv-setup.log" 9>&-
    fi
  ) 9>"$WINEPREFIX/.kuv-prefix-lock"
fi

# The program runs without HOME, TMPDIR and XDG_CONFIG_HOME, as on Windows,
# which has none of them: Wine would hand it the Linux ones, and code that
# reads them would work here only. (Wine itself needs none of them: the
# prefix is named by WINEPREFIX. Making the prefix is Wine's own setup and
# keeps the caller's environment.)
# The status of a program that fails is said: one that ends before it wrote
# its buffered output leaves nothing else to go by.
status=0
(unset HOME TMPDIR XDG_CONFIG_HOME; wine64 "$@") || status=$?
if [ $status -ne 0 ]; then
  echo "kuv-wine.sh: $(basename "$program") ended with status $status" >&2
fi
exit $status
