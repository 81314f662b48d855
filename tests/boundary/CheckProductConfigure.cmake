# Fails when a product build (-DBUILD_TESTING=OFF) cannot be configured without GoogleTest and Google Benchmark, or
# defines a test, benchmark or fuzz program or the system's library they link (sendfax_core). Run as
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -P CheckProductConfigure.cmake; WORK_DIR is made anew and removed at the end.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}" -DBUILD_TESTING=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "-DBUILD_TESTING=OFF with GoogleTest and Google Benchmark out of reach does not configure:\n${said}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}" --target help OUTPUT_VARIABLE targets)
string(REGEX MATCHALL "\\.\\.\\. (test_[a-z_]+|bench_[a-z_]+|fuzz_[a-z_]+|sf_tests|sf_benchmarks|sf_fuzzers|sendfax_core)\n" found
  "${targets}")
file(REMOVE_RECURSE "${WORK_DIR}")
if(found)
  message(FATAL_ERROR "-DBUILD_TESTING=OFF defines test programs or their library:\n${found}")
endif()
