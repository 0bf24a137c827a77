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


# kuv_windows_reexport(<target> <library>...): the DLL <target> exports every
# public function of the named static libraries of the prefix (cairo_*, FT_*,
# pixman_*, sqlite3_*), through a module-definition file written at configure
# time.
function(kuv_windows_reexport target)
  find_program(KUV_NM NAMES ${KUV_MINGW_TRIPLET}-nm REQUIRED)
  set(names "")
  # i686 symbols carry a leading underscore (and cairo's own helpers one more).
  set(mark "")
  if(KUV_MINGW_TRIPLET MATCHES "^i686")
    set(mark "_")
  endif()
  foreach(lib IN LISTS ARGN)
    execute_process(COMMAND ${KUV_NM} -g --defined-only ${KUV_MINGW_PREFIX}/lib/lib${lib}.a
                    OUTPUT_VARIABLE out ERROR_QUIET)
    string(REPLACE "\n" ";" lines "${out}")
    foreach(line IN LISTS lines)
      if(line MATCHES " T ${mark}((cairo|FT|pixman|sqlite3)_[A-Za-z0-9_]+)$")
        list(APPEND names "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  string(REPLACE ";" "\n  " body "${names}")
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}-reexport.def)
  file(WRITE ${def}.new "EXPORTS\n  ${body}\n")
  file(COPY_FILE ${def}.new ${def} ONLY_IF_DIFFERENT)
  target_sources(${target} PRIVATE ${def})
endfunction()
