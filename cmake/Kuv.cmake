# Shared build rules for the libraries, their tests and their benchmarks.
#
# kuv_library(<target> [LINKS <targets or libs>...] [UNITY_ALONE <sources>...])
#   Builds lib<target>.so from every .c/.cpp below the calling folder, except
#   the folders tests/ and bench/ and any sub-folder with its own CMakeLists.txt
#   (a program or tool, added after the library).
#   Every tests/*.cpp that is not under tests/support/ becomes one GoogleTest
#   program linked with tests/support/*.cpp; every bench/*.cpp one benchmark.
#   Every fuzz/<name>.cpp defines LLVMFuzzerTestOneInput for one parser of
#   outside input. The normal build links it with cmake/kuvfuzzreplay.cpp into
#   a ctest test that replays fuzz/<name>/ (its seeds, if the folder exists)
#   and a fixed number of random and mutated inputs; with KUV_FUZZ=ON (clang)
#   it also becomes a libFuzzer program build/fuzz/<target>_<name>.
#   public-headers.txt beside the CMakeLists maps the header paths that users
#   include to the real headers (see docs/CONVENTIONS.md).
#   With KUV_UNITY the sources compile in batches of KUV_UNITY_BATCH files;
#   UNITY_ALONE names sources (relative to the folder) that compile on their
#   own, because their file-local names clash with a neighbour's or the
#   compiler judges them differently inside a batch. On Windows the units of
#   platform/ folders compile on their own: the system headers they include
#   (windows.h and its macros) must not reach the shared units of a batch.

set(KUV_INCLUDE_TREE ${CMAKE_BINARY_DIR}/include)

# Installed copies (cmake --install, standard folders): libraries, programs,
# headers under include/kuv/ at the paths they have in the tree (public
# paths that differ are forwarding headers there too), the CMake package
# configuration (find_package(Kuv)) and the pkg-config file kuv.pc.
include(GNUInstallDirs)
set(KUV_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/kuv)
# Installed programs and libraries find the libraries beside them wherever
# the prefix is copied to.
set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

# On Windows every unit of a program built against the installed libraries
# (find_package and pkg-config alike) includes the kernel's platform marks
# first, whatever it includes itself: they put the kernel's clock, sleep and
# timed-wait calls in place of the thread library's, whose timespec has the
# C runtime's 32-bit time_t on i386 (kernel/platform/kuvtime_win.h). A unit
# that reached <thread> before the framework's headers would hand the library
# the framework's 64-bit timespec. The framework's own units reach the marks
# through kernel/kuvglobal.h; scripts/cross-windows.sh checks their imports.
set(KUV_FORCED_INCLUDE kernel/platform/kuvplatformdefs.h)
set(KUV_PC_FORCED_INCLUDE "")
if(WIN32)
  set(KUV_PC_FORCED_INCLUDE " -include \${includedir}/${KUV_FORCED_INCLUDE}")
endif()
# The name a program links a library by (Windows: its DLL's import library).
function(kuv_link_name target out)
  if(WIN32)
    set(${out} ${target}-2 PARENT_SCOPE)
  else()
    set(${out} ${target} PARENT_SCOPE)
  endif()
endfunction()

# Installs the headers of a library's folder (tests, benchmarks and fuzz
# entry points left out) at their place relative to the tree's root.
function(kuv_install_headers dir)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  install(DIRECTORY ${dir}/ DESTINATION ${KUV_INSTALL_INCLUDEDIR}/${rel} FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp"
          PATTERN tests EXCLUDE PATTERN bench EXCLUDE PATTERN fuzz EXCLUDE)
endfunction()

function(kuv_forward_headers lib_dir)
  set(map ${lib_dir}/public-headers.txt)
  if(NOT EXISTS ${map})
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${map})
  file(STRINGS ${map} lines)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    separate_arguments(parts UNIX_COMMAND "${line}")
    list(GET parts 0 public_path)
    list(GET parts 1 real_path)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${real_path})
      message(FATAL_ERROR "${map}: ${real_path} does not exist")
    endif()
    set(content "#pragma once\n#include <${real_path}>\n")
    set(out ${KUV_INCLUDE_TREE}/${public_path})
    if(EXISTS ${out})
      file(READ ${out} old)
    else()
      set(old "")
    endif()
    if(NOT old STREQUAL content)
      file(WRITE ${out} "${content}")
    endif()
  endforeach()
endfunction()

# A shared library exports only what its headers mark KUV_EXPORT: everything
# else, inline functions included, stays hidden, and calls inside the library
# bind directly (no semantic interposition), so the loader has fewer symbols to
# look up and relocate at start-up. Variables still go through the GOT, so an
# executable's copy relocation of an exported variable stays the one copy.
function(kuv_export_api_only target)
  if(WIN32)
    # A DLL exports what its units mark __declspec(dllexport) (KUV_EXPORT
    # while a library is compiled); its users import through the import
    # library. The "-2" suffix is the DLLs' interface generation.
    target_compile_definitions(${target} PRIVATE KUV_BUILDING_LIBRARY)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${target}-2)
    return()
  endif()
  set_target_properties(${target} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  # Calls between the library's own units bind at link time too.
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
endfunction()

# Replaces the C++ sources in the list named by var by batch units of
# KUV_UNITY_BATCH sources each, written to the build folder, and keeps the
# sources named alone (relative to dir) and every C source as they are.
# A batch includes its sources by their path below the source root, never
# an absolute one: the compiler cache then hits for a checkout in any folder.
function(kuv_unity_batches target var dir)
  set(alone)
  foreach(src IN LISTS ARGN)
    list(APPEND alone ${dir}/${src})
  endforeach()
  set(kept)
  set(batched)
  foreach(src IN LISTS ${var})
    if(src MATCHES "\\.cpp$" AND NOT (WIN32 AND src MATCHES "/platform/") AND NOT src IN_LIST alone)
      list(APPEND batched ${src})
    else()
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(units)
  set(text "")
  set(n 0)
  set(count 0)
  foreach(src IN LISTS batched)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL KUV_UNITY_BATCH)
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/batch_${n}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
      list(APPEND units ${unit})
      math(EXPR n "${n} + 1")
      set(count 0)
      set(text "")
    endif()
  endforeach()
  if(count GREATER 0)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/batch_${n}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
    list(APPEND units ${unit})
  endif()
  # The batched sources stay in the target (for tools that list them) but
  # compile only through their batch.
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  set(${var} ${units} ${kept} ${batched} PARENT_SCOPE)
endfunction()

# The pkg-config module of one library, lib/pkgconfig/<target>.pc: its own
# library, the framework's libraries it stands on as Requires, the system
# modules its headers use as Requires and those only its code uses as
# Requires.private. A program then links what it uses (kuv_window pulls in
# the kernel, painting and translator), not every library.
set(KUV_PC_MODULES "PkgConfig::KUV_CAIRO=cairo freetype2" "PkgConfig::KUV_SQLITE3=sqlite3"
    "PkgConfig::KUV_UDEV=libudev" "PkgConfig::KUV_SODIUM=libsodium")
function(kuv_pc_requires out)
  set(req)
  set(libs)
  foreach(l IN LISTS ARGN)
    if(TARGET ${l} AND l MATCHES "^kuv_")
      list(APPEND req ${l})
    elseif(l STREQUAL "Threads::Threads")
      list(APPEND libs -pthread)
    elseif(l STREQUAL "dl" OR l MATCHES "^(ws2_32|gdi32|user32)$")
      list(APPEND libs -l${l})
    else()
      foreach(m IN LISTS KUV_PC_MODULES)
        if(m MATCHES "^${l}=(.*)$")
          list(APPEND req ${CMAKE_MATCH_1})
        endif()
      endforeach()
    endif()
  endforeach()
  list(JOIN req " " req)
  list(JOIN libs " " libs)
  set(${out}_REQUIRES "${req}" PARENT_SCOPE)
  set(${out}_LIBS "${libs}" PARENT_SCOPE)
endfunction()

function(kuv_write_pc target)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS" ${ARGN})
  kuv_pc_requires(pub ${ARG_LINKS})
  kuv_pc_requires(priv ${ARG_PRIVATE_LINKS})
  list(JOIN KUV_ABI_DEFINITIONS " -D" defs)
  kuv_link_name(${target} libname)
  set(pc ${CMAKE_BINARY_DIR}/pkgconfig/${target}.pc)
  file(CONFIGURE OUTPUT ${pc} @ONLY CONTENT [=[prefix=${pcfiledir}/../..
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@KUV_INSTALL_INCLUDEDIR@

Name: @target@
Description: @target@, a library of the operator-panel application framework
Version: @PROJECT_VERSION@
Requires: @pub_REQUIRES@
Requires.private: @priv_REQUIRES@
Cflags: -D@defs@ -I${includedir}@KUV_PC_FORCED_INCLUDE@
Libs: -L${libdir} -l@libname@ @pub_LIBS@
Libs.private: @priv_LIBS@
]=])
  install(FILES ${pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

function(kuv_library target)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS;UNITY_ALONE" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  file(GLOB_RECURSE subprojects CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  set(excluded ${dir}/tests/ ${dir}/bench/ ${dir}/fuzz/)
  foreach(sub IN LISTS subprojects)
    get_filename_component(subdir ${sub} DIRECTORY)
    list(APPEND excluded ${subdir}/)
  endforeach()
  foreach(ex IN LISTS excluded)
    list(FILTER sources EXCLUDE REGEX "^${ex}")
  endforeach()
  # A library's platform code sits in its platform/ folder: one concern's
  # units as <name>_unix.cpp and <name>_win.cpp, each system building its own.
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_unix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  if(KUV_UNITY)
    kuv_unity_batches(${target} sources ${dir} ${ARG_UNITY_ALONE})
  endif()
  add_library(${target} SHARED ${sources})
  kuv_export_api_only(${target})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
                             $<BUILD_INTERFACE:${KUV_INCLUDE_TREE}> $<INSTALL_INTERFACE:${KUV_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  # The public headers carry time and file-offset types: a program built
  # against the library must see them at the library's size (64-bit time and
  # offsets on a 32-bit panel too), so the definitions travel with the target.
  target_compile_definitions(${target} PUBLIC ${KUV_ABI_DEFINITIONS})
  if(WIN32)
    target_compile_options(${target} INTERFACE
      "$<INSTALL_INTERFACE:$<$<COMPILE_LANGUAGE:C,CXX>:-include$<INSTALL_PREFIX>/${KUV_INSTALL_INCLUDEDIR}/${KUV_FORCED_INCLUDE}>>")
  endif()
  kuv_write_pc(${target} LINKS ${ARG_LINKS} PRIVATE_LINKS ${ARG_PRIVATE_LINKS})
  kuv_forward_headers(${dir})
  # (ARCHIVE: a DLL's import library, which programs link.)
  install(TARGETS ${target} EXPORT KuvTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  kuv_install_headers(${dir})
  set_property(GLOBAL APPEND PROPERTY KUV_INSTALLED_LIBRARIES ${target})

  foreach(sub IN LISTS subprojects)
    get_filename_component(subdir ${sub} DIRECTORY)
    add_subdirectory(${subdir})
  endforeach()

  kuv_test_programs(${target} ${dir} ${target})

  if(EXISTS ${dir}/fuzz)
    kuv_fuzz_targets(${target} ${dir})
  endif()

  if(KUV_BUILD_BENCH AND EXISTS ${dir}/bench)
    file(GLOB benches CONFIGURE_DEPENDS ${dir}/bench/*.cpp)
    foreach(src IN LISTS benches)
      get_filename_component(name ${src} NAME_WE)
      set(exe ${target}_${name})
      add_executable(${exe} ${src})
      target_link_libraries(${exe} PRIVATE ${target} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
      set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    endforeach()
  endif()
endfunction()

# Fuzz entry points of one library (see kuv_library).
function(kuv_fuzz_targets target dir)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/fuzz/*.cpp)
  foreach(src IN LISTS fuzzers)
    get_filename_component(name ${src} NAME_WE)
    if(KUV_BUILD_TESTS)
      # The replay driver is the same for every entry point: compiled once.
      if(NOT TARGET kuv_fuzzreplay_driver)
        add_library(kuv_fuzzreplay_driver OBJECT ${CMAKE_SOURCE_DIR}/cmake/kuvfuzzreplay.cpp)
      endif()
      set(exe ${target}_fuzzreplay_${name})
      add_executable(${exe} ${src})
      target_link_libraries(${exe} PRIVATE kuv_fuzzreplay_driver ${target} Threads::Threads)
      set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      add_test(NAME fuzzreplay.${target}.${name}
        COMMAND ${exe} ${dir}/fuzz/${name} ${KUV_FUZZ_REPLAY_RUNS}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      set_tests_properties(fuzzreplay.${target}.${name} PROPERTIES TIMEOUT 600 LABELS ${exe}
        ENVIRONMENT "KUV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    endif()
    if(KUV_FUZZ)
      set(exe ${target}_${name})
      add_executable(${exe} ${src})
      target_compile_options(${exe} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${exe} PRIVATE ${target} -fsanitize=fuzzer Threads::Threads)
      set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    endif()
  endforeach()
endfunction()

# One GoogleTest program per tests/*.cpp or tests/<family>/*.cpp of dir (with tests/support/*.cpp),
# named <prefix>_<file>, linked with the given libraries, labelled by name
# (ctest -L takes a regular expression: -L moldhmi runs the panel's tests).
function(kuv_test_programs prefix dir)
  if(NOT KUV_BUILD_TESTS OR NOT EXISTS ${dir}/tests)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  # Tests sit in tests/ or in one family folder below it; support/, data/
  # and testlibs/ hold helpers, not programs.
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp ${dir}/tests/*/*.cpp)
  list(FILTER tests EXCLUDE REGEX "/tests/(support|data|testlibs)/")
  file(GLOB support CONFIGURE_DEPENDS ${dir}/tests/support/*.cpp)
  # The helpers are compiled once for all of the folder's programs.
  set(support_objects)
  if(support OR ARG_SOURCES)
    set(lib ${prefix}_testhelpers)
    add_library(${lib} OBJECT ${support} ${ARG_SOURCES})
    target_include_directories(${lib} PRIVATE ${dir}/tests)
    target_link_libraries(${lib} PRIVATE ${ARG_UNPARSED_ARGUMENTS} GTest::gtest GTest::gmock Threads::Threads)
    # Without the programs' precompiled header, which is made for executables
    # (position-independent executables, not libraries).
    target_compile_options(${lib} PRIVATE ${KUV_TEST_COMPILE_OPTIONS})
    set(support_objects $<TARGET_OBJECTS:${lib}>)
  endif()
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    set(exe ${prefix}_${name})
    add_executable(${exe} ${src} ${support_objects})
    target_include_directories(${exe} PRIVATE ${dir}/tests)
    target_link_libraries(${exe} PRIVATE ${ARG_UNPARSED_ARGUMENTS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
    target_compile_options(${exe} PRIVATE ${KUV_TEST_COMPILE_OPTIONS})
    target_precompile_headers(${exe} REUSE_FROM kuv_testpch)
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(CMAKE_CROSSCOMPILING OR KUV_ASAN OR KUV_TSAN)
      # Under an emulator (qemu-user, Wine) or a sanitizer a process start
      # and end (the leak check) cost up to a second, more than most tests:
      # a program runs its tests in one process, as a developer runs it by
      # hand. The normal build runs each test alone.
      add_test(NAME ${exe} COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      set_tests_properties(${exe} PROPERTIES TIMEOUT 900 LABELS ${exe}
        ENVIRONMENT "KUV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    else()
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        PROPERTIES TIMEOUT 300 LABELS ${exe} ENVIRONMENT "KUV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    endif()
  endforeach()
endfunction()

# Compiles every forms/*.ui of a program's folder with kuvuictool while
# building, into <build>/<folder>/forms/ui_<name>.h, and puts the headers'
# paths into the variable named by out.
#   kuv_compile_forms(out dir [ARGS tool options...] [ENV NAME=value...])
function(kuv_compile_forms out dir)
  cmake_parse_arguments(F "" "" "ARGS;ENV" ${ARGN})
  file(GLOB forms CONFIGURE_DEPENDS ${dir}/forms/*.ui)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/forms)
  set(headers)
  foreach(form IN LISTS forms)
    get_filename_component(name ${form} NAME_WE)
    set(header ${CMAKE_CURRENT_BINARY_DIR}/forms/ui_${name}.h)
    add_custom_command(OUTPUT ${header}
      COMMAND ${CMAKE_COMMAND} -E env ${F_ENV} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:kuvuictool> ${F_ARGS} -o ${header} ${form}
      DEPENDS kuvuictool ${form}
      COMMENT "Compiling form ${name}.ui")
    list(APPEND headers ${header})
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()
