# Tulip Indicators, the independent reference the indicator tests and benchmarks compare
# against. Fetched at configure time into the build folder (never into the sources, never
# into the product) and compiled as C without our warning flags.
function(velq_tulip_reference)
  if(TARGET velq_tulip_reference)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/_deps/tulip)
  if(NOT EXISTS ${dir}/tiamalgamation.c)
    execute_process(
      COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/fetch-tulind.sh ${dir}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(WARNING "Tulip Indicators could not be fetched; the comparison tests will fail.\n${err}")
      return()
    endif()
  endif()
  add_library(velq_tulip_reference STATIC ${dir}/tiamalgamation.c)
  set_target_properties(velq_tulip_reference PROPERTIES
    C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
  target_compile_options(velq_tulip_reference PRIVATE -w)
  target_include_directories(velq_tulip_reference SYSTEM PUBLIC ${dir})
  target_link_libraries(velq_tulip_reference PUBLIC m)
endfunction()
