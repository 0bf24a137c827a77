# The Windows builds (MinGW-w64 cross compilers, cmake/toolchain-mingw-*.cmake):
# the libraries that ship as DLLs, kuvuictool.exe and viewdemo.exe, with the
# tests of those libraries.
set(KUV_PARTS kernel painting translator window network uiconv database datastorage controldata
    protocol plccommon datatransfer viewdemo CACHE STRING "The parts a Windows build builds")

# C99 formatting in the C runtime (the Linux build's output, byte for byte);
# the Win32 headers without the min/max macros and the rarely used parts.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 NOMINMAX WIN32_LEAN_AND_MEAN)
# The programs and DLLs link the C++ runtime of the toolchain as DLLs
# (one runtime for exceptions and allocations across the DLLs).

# The toolchain's runtime DLLs sit beside the programs, so that a build folder
# runs as it is (under Wine too) and the deliverables can be copied from it.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE kuv_stdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(kuv_gcc_dir ${kuv_stdcxx} DIRECTORY)
file(GLOB kuv_runtime_dlls ${kuv_gcc_dir}/libstdc++-6.dll ${kuv_gcc_dir}/libgcc_s_*.dll
     /usr/${KUV_MINGW_TRIPLET}/lib/libwinpthread-1.dll)
set(KUV_RUNTIME_DLLS ${kuv_runtime_dlls} CACHE INTERNAL "")
foreach(dll IN LISTS kuv_runtime_dlls)
  foreach(dest bin tests)
    file(COPY ${dll} DESTINATION ${CMAKE_BINARY_DIR}/${dest})
  endforeach()
endforeach()

