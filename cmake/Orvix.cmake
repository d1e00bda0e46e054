# Project functions, one per kind of target. Each stops on an argument it does not know.

function(_orvix_check_args fn)
  if(ARGN)
    message(FATAL_ERROR "${fn}: unknown arguments: ${ARGN}")
  endif()
endfunction()

# With ORVIX_BUILD_TESTS off no folder's tests/ sub-folder is added, whatever the folder's own CMakeLists.txt
# says, so that nothing refers to a test target that was never made. The fuzz build has no tests either: fuzz
# targets are declared outside tests/ folders (a folder's fuzz/ sub-folder).
macro(add_subdirectory _orvix_dir)
  get_filename_component(_orvix_leaf "${_orvix_dir}" NAME)
  if(ORVIX_BUILD_TESTS OR NOT _orvix_leaf STREQUAL "tests")
    _add_subdirectory(${_orvix_dir} ${ARGN})
  endif()
endmacro()

# orvix_add_library(<name> SHARED|MODULE|STATIC SOURCES ... [SUBDIR <folder under the stage>])
# SHARED and MODULE libraries are named exactly <name>.so (no "lib" prefix, soname = file name) and find
# their neighbours through $ORIGIN. STATIC libraries are position independent with hidden symbols.
function(orvix_add_library name kind)
  cmake_parse_arguments(A "" "SUBDIR" "SOURCES" ${ARGN})
  _orvix_check_args(orvix_add_library ${A_UNPARSED_ARGUMENTS})
  if(NOT kind MATCHES "^(SHARED|MODULE|STATIC)$")
    message(FATAL_ERROR "orvix_add_library(${name}): kind must be SHARED, MODULE or STATIC, not ${kind}")
  endif()
  add_library(${name} ${kind} ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${ORVIX_GEN_DIR})
  if(NOT kind STREQUAL "STATIC")
    set(rpath "$ORIGIN")
    if(A_SUBDIR)
      set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${ORVIX_STAGE_DIR}/${A_SUBDIR}")
      set(rpath "$ORIGIN/..;$ORIGIN")
    endif()
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so" INSTALL_RPATH "${rpath}")
    # clang leaves the sanitizer runtime to the program, so in the fuzz build a library's sanitizer
    # symbols stay undefined until the fuzz target is linked.
    if(NOT ORVIX_FUZZ)
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
endfunction()

# The version script of the modules the suite loads by their one export (view plug-ins, display modules):
# every symbol of module <name> stays inside but GetInterface.
function(_orvix_export_get_interface_only name)
  set(map "${PROJECT_SOURCE_DIR}/cmake/ModuleExports.map")
  target_link_options(${name} PRIVATE "-Wl,--version-script=${map}")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${map}")
endfunction()

# orvix_add_view_plugin(<name> SOURCES ... [LIBS ...] [RESOURCES <type> <id> <file> ...])
# A view plug-in: the module <name>.so in the program folder, where the host looks for view plug-ins, linked
# with LIBS, and the resource table of RESOURCES (orvix_add_resources), which the plug-in hands its frame
# (views::PluginSpec::resources). Its version script (cmake/ModuleExports.map) keeps every symbol inside but
# the export GetInterface: the resource table, and template code of the standard library and of Qt, which
# their headers mark visible, stay inside the plug-in as well.
function(orvix_add_view_plugin name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;RESOURCES" ${ARGN})
  _orvix_check_args(orvix_add_view_plugin ${A_UNPARSED_ARGUMENTS})
  if(NOT A_SOURCES)
    message(FATAL_ERROR "orvix_add_view_plugin(${name}): SOURCES is required")
  endif()
  orvix_add_library(${name} MODULE SOURCES ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  _orvix_export_get_interface_only(${name})
  if(A_RESOURCES)
    orvix_add_resources(${name} RESOURCES ${A_RESOURCES})
  endif()
  # tests/CMakeLists.txt checks the exports of every one.
  set_property(GLOBAL APPEND PROPERTY ORVIX_VIEW_PLUGINS ${name})
endfunction()

# orvix_add_display_module(<name> ENTRY <source> CORE <library> SOURCES ... [LIBS ...] [TESTS <folder> ...])
# A terminal display module in two parts: its code, the static library CORE of SOURCES linked (publicly)
# with LIBS, so that the module's tests and fuzz targets reach the same code; and the module <name>.so of
# ENTRY (its GetInterface) over CORE, in the program folder's Views/qw/, where the views load their display
# modules from. Like a view plug-in it exports GetInterface only (cmake/ModuleExports.map). TESTS names the
# module folder's sub-folders of tests and fuzz targets (tests/, fuzz/), added once both parts are made.
function(orvix_add_display_module name)
  cmake_parse_arguments(A "" "ENTRY;CORE" "SOURCES;LIBS;TESTS" ${ARGN})
  _orvix_check_args(orvix_add_display_module ${A_UNPARSED_ARGUMENTS})
  if(NOT A_ENTRY OR NOT A_CORE OR NOT A_SOURCES)
    message(FATAL_ERROR "orvix_add_display_module(${name}): ENTRY, CORE and SOURCES are required")
  endif()
  orvix_add_library(${A_CORE} STATIC SOURCES ${A_SOURCES})
  target_link_libraries(${A_CORE} PUBLIC ${A_LIBS})
  orvix_add_library(${name} MODULE SOURCES ${A_ENTRY} SUBDIR Views/qw)
  target_link_libraries(${name} PRIVATE ${A_CORE})
  _orvix_export_get_interface_only(${name})
  # tests/CMakeLists.txt checks the exports of every one.
  set_property(GLOBAL APPEND PROPERTY ORVIX_DISPLAY_MODULES ${name})
  foreach(folder IN LISTS A_TESTS)
    add_subdirectory(${folder})
  endforeach()
endfunction()

# orvix_add_executable(<name> SOURCES ...)
function(orvix_add_executable name)
  cmake_parse_arguments(A "" "" "SOURCES" ${ARGN})
  _orvix_check_args(orvix_add_executable ${A_UNPARSED_ARGUMENTS})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${ORVIX_GEN_DIR})
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
endfunction()

# orvix_add_test(<name> SOURCES ... [LIBS ...] [TIMEOUT seconds])
# A GoogleTest program staged in the program folder. Its main (tests/support) points the data folders
# (Config, app_data, TempLog) at a fresh temporary folder per process, so tests never share files.
function(orvix_add_test name)
  if(NOT ORVIX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  _orvix_check_args(orvix_add_test ${A_UNPARSED_ARGUMENTS})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  orvix_add_executable(${name} SOURCES ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} OrvixTestMain)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${ORVIX_STAGE_DIR}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${ORVIX_TEST_ENV}")
endfunction()

# orvix_add_benchmark(<name> SOURCES ... [LIBS ...]): Google Benchmark programs, built but never run as tests.
function(orvix_add_benchmark name)
  if(NOT ORVIX_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  _orvix_check_args(orvix_add_benchmark ${A_UNPARSED_ARGUMENTS})
  orvix_add_executable(${name} SOURCES ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark_main)
endfunction()

# orvix_add_fuzzer(<name> SOURCES ... [LIBS ...]): a libFuzzer target (its name ends in Fuzz), built only in
# the fuzz tree that scripts/fuzz.sh makes; the sources define LLVMFuzzerTestOneInput.
function(orvix_add_fuzzer name)
  if(NOT ORVIX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  _orvix_check_args(orvix_add_fuzzer ${A_UNPARSED_ARGUMENTS})
  if(NOT name MATCHES "Fuzz$")
    message(FATAL_ERROR "orvix_add_fuzzer(${name}): a fuzz target's name ends in Fuzz")
  endif()
  orvix_add_executable(${name} SOURCES ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# Sanitizer settings every test runs with: any report ends the process with a failure; the leak checker
# ignores only the system libraries listed in the suppressions file.
# intercept_tls_get_addr=0: GCC 12's runtime takes a dynamic TLS block that malloc happens to place 16 bytes
# past a page boundary for a glibc 2.19 block and reads a bogus range from it, so the leak checker's tracer
# crashes at exit after every test passed (the trend report's export tests met it); it can go with the
# GCC 14 runtime, which no longer guesses.
set(ORVIX_TEST_ENV
  "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")

# Resource tables compiled into their modules: orvix_add_resources.
include(${CMAKE_CURRENT_LIST_DIR}/OrvixResources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/OrvixCodegen.cmake)
