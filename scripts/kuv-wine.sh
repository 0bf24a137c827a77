#!/usr/bin/env bash
# Runs a 64-bit Windows program of a Windows build under Wine: the emulator
# of the x86_64 cross build (CMAKE_CROSSCOMPILING_EMULATOR) for its tests.
# The program's DLLs are found in <build>/bin (beside the program's folder, or
# KUV_WINE_DLLS), the Wine prefix is the build's own (<build>/wineprefix, or
# WINEPREFIX). KUV_UNDER_WINE=1 tells the tests where they run, so that a test
# that cannot run under Wine skips itself by name with its reason.
# A run of many programs (ctest) wants one persistent Wine server for the
# prefix, started before the first program with its output on /dev/null, as
# scripts/cross-windows.sh does: a server that a program starts holds the
# program's output pipe open after it ends, and one that is shutting down
# refuses new programs.
set -euo pipefail
program=$1
build=$(cd "$(dirname "$program")/.." && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export KUV_UNDER_WINE=1
dlls=${KUV_WINE_DLLS:-$build/bin}
export WINEPATH="Z:${dlls//\//\\}"
# Without address-space randomization: with it, Linux now and then puts a
# mapping where Wine's loader wants the system's shared page, and the program
# ends at once with status 1 ("failed to map the shared user data", seen
# only with Wine's error messages on).
# The status of a program that fails is said: one that ends before it wrote
# its buffered output leaves nothing else to go by.
status=0
setarch "$(uname -m)" -R /usr/lib/wine/wine64 "$@" || status=$?
if [ $status -ne 0 ]; then
  echo "kuv-wine.sh: $(basename "$program") ended with status $status" >&2
fi
exit $status
