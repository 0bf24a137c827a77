# Cross build for Windows (i686) with Debian's MinGW-w64 compilers (posix
# thread model). The third-party C libraries come from the prefix that
# scripts/setup-windows.sh fills (KUV_MINGW_PREFIX, default /opt/kuv-mingw).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KUV_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/kuv-mingw-common.cmake)
