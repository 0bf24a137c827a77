# Cross build for Windows (x86_64) with Debian's MinGW-w64 compilers (posix
# thread model). The third-party C libraries come from the prefix that
# scripts/setup-windows.sh fills (KUV_MINGW_PREFIX, default /opt/kuv-mingw).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KUV_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/kuv-mingw-common.cmake)

# The tests run under Wine (64-bit only: these machines run no 32-bit x86).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/kuv-wine.sh)
