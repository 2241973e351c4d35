# Build options, warning flags and the folder-discovery helpers shared by every CMakeLists.

option(VELQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VELQ_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(VELQ_BENCH "Build the benchmarks" ON)
set(VELQ_ONLY "" CACHE STRING "If set, a ;-list of leaf folder names to build (others are skipped)")

# Programs and plug-ins land together so the program finds GrafDLL/ and GrafDLLInt/ beside it.
set(VELQ_BIN_DIR ${CMAKE_BINARY_DIR}/bin)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

if(VELQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELQ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELQ_FUZZ needs clang")
  endif()
  # Coverage for everything the fuzz targets link; the targets add -fsanitize=fuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Strict warnings for our own targets only (never for third-party code).
function(velq_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Werror)
endfunction()

function(_velq_wanted dir out)
  get_filename_component(leaf ${dir} NAME)
  if(VELQ_ONLY STREQUAL "" OR leaf IN_LIST VELQ_ONLY)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Adds <dir> when it holds a CMakeLists.txt and passes VELQ_ONLY.
# Container folders (tests, bench, fuzz, tools, app) are always entered.
macro(velq_add_subdir_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    get_filename_component(_velq_leaf ${dir} NAME)
    if(_velq_leaf MATCHES "^(tests|bench|fuzz|tools|app)$")
      add_subdirectory(${dir})
    else()
      _velq_wanted(${dir} _velq_ok)
      if(_velq_ok)
        add_subdirectory(${dir})
      endif()
    endif()
  endif()
endmacro()

# Adds every child folder of <parent> that has a CMakeLists.txt, in name order.
macro(velq_add_subdirs parent)
  file(GLOB _velq_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${parent}
       ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*)
  list(SORT _velq_children)
  foreach(_velq_child ${_velq_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/${_velq_child})
      velq_add_subdir_if_present(${parent}/${_velq_child})
    endif()
  endforeach()
endmacro()

# A GoogleTest program registered with CTest under the given labels.
#   velq_test(NAME name SOURCES ... LIBS ... LABELS unit|e2e|gui [ENV VAR=val ...])
function(velq_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${T_NAME} ${T_SOURCES})
  velq_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  # Discovery re-splits property lists, so the environment travels through a launcher
  # (used for both discovery and runs).
  if(T_ENV)
    set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${T_ENV})
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
endfunction()

# A libFuzzer target; also registered as a short CTest run (label fuzz) over its corpus.
#   velq_fuzz(NAME name SOURCES ... LIBS ... [CORPUS dir])
function(velq_fuzz)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT VELQ_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  velq_warnings(${F_NAME})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set(seconds $ENV{VELQ_FUZZ_SECONDS})
  if(NOT seconds)
    set(seconds 10)
  endif()
  set(corpus_args)
  if(F_CORPUS)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-corpus)
    file(MAKE_DIRECTORY ${work})
    set(corpus_args ${work} ${F_CORPUS})
  endif()
  add_test(NAME ${F_NAME} COMMAND ${F_NAME} -max_total_time=${seconds} -rss_limit_mb=2048 ${corpus_args})
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

# A Google Benchmark program (never run by the tests).
function(velq_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT VELQ_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  velq_warnings(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
