# Cross build for the panel: 32-bit ARM Linux with hardware floating point
# (Debian's armhf), compiled by Debian's arm-linux-gnueabihf compilers against
# the multiarch armhf libraries that `scripts/setup.sh arm` installs.
#   cmake -S . -B build-armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
# Programs of the build (the form compiler, the picture generator, the test
# discovery and the tests) run under qemu-user through qemu-armhf.sh.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KUV_TARGET_TRIPLET arm-linux-gnueabihf)
set(CMAKE_LIBRARY_ARCHITECTURE ${KUV_TARGET_TRIPLET})

set(CMAKE_C_COMPILER ${KUV_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KUV_TARGET_TRIPLET}-g++)

find_program(KUV_QEMU_ARM qemu-arm)
if(NOT KUV_QEMU_ARM)
  message(FATAL_ERROR "qemu-arm not found: run scripts/setup.sh arm")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-armhf.sh)

# Headers and libraries of the target come from the multiarch folders of the
# host's root; programs found while configuring are the host's.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${KUV_TARGET_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# GCC notes on ARM that a parameter's passing changed in GCC 7.1: everything
# here is built by one compiler, so the note concerns nobody.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
