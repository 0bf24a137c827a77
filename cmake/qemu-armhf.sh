#!/bin/sh
# Runs an armhf program of the cross build under qemu-user, with "/" as the
# library root (the multiarch C and C++ runtimes of /usr/lib/arm-linux-gnueabihf;
# the cross toolchain's own loader is another C library version, under which
# programs that start threads crash). KUV_EMULATOR names this script to the
# program, so that tests start the programs they drive through it as well
# (kernel/tests/kuvprograms.h) and skip what cannot run emulated.
KUV_EMULATOR=$(readlink -f "$0")
export KUV_EMULATOR
# The program by its absolute path: qemu answers /proc/self/exe with the path
# it was given, which a relative one would stop matching after a chdir.
program=$1
shift
case $program in
  /*) ;;
  */*) program=$(readlink -f "$program") ;;
esac
exec qemu-arm -L / "$program" "$@"
