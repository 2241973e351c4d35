# A test program that starts the web engine: one CTest test per program (one browser start),
# run under a virtual X server with the xcb platform, alone (RUN_SERIAL): the engine draws in
# software on the program's main thread, and a busy neighbour starves it into time-outs.
# No leak check here: LSan stops every thread of the process to scan them, and with the
# engine's many threads its tracer itself crashes now and then after all tests passed (seen on
# CI). AddressSanitizer still checks every access, and the page layer's core keeps its leak
# check in its browser-free tests. The engine's mismatched sized deletes are not ours to report.
# As root (CI), the engine's sandbox cannot start, hence --no-sandbox; there is no GPU and
# /dev/shm may be small.
#   velq_web_test(NAME name SOURCES ... LIBS ... [TIMEOUT s])
function(velq_web_test)
  cmake_parse_arguments(W "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  find_program(XVFB_RUN xvfb-run)
  add_executable(${W_NAME} ${W_SOURCES} ${CMAKE_SOURCE_DIR}/tests/web-gui/web_test_main.cpp)
  velq_warnings(${W_NAME})
  target_include_directories(${W_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/e2e
                             ${CMAKE_SOURCE_DIR}/tests/web-gui)
  target_link_libraries(${W_NAME} PRIVATE ${W_LIBS} velq_web_ui GTest::gtest GTest::gmock)
  if(NOT W_TIMEOUT)
    set(W_TIMEOUT 300)
  endif()
  set(run $<TARGET_FILE:${W_NAME}>)
  if(XVFB_RUN)
    add_test(NAME ${W_NAME} COMMAND ${XVFB_RUN} -a ${run})
  else()
    add_test(NAME ${W_NAME} COMMAND ${run})
  endif()
  set_tests_properties(${W_NAME} PROPERTIES
    LABELS "gui;web"
    RUN_SERIAL TRUE
    TIMEOUT ${W_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu --disable-dev-shm-usage;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:new_delete_type_mismatch=0")
endfunction()
