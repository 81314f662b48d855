# Fails when a C++ file of the tree is not laid out as the tree's .clang-format says, naming each such file. Every
# top-level folder is checked except build trees (those holding a CMakeCache.txt) and hidden ones. Run as
# cmake -DSOURCE_DIR=... -DCLANG_FORMAT=... -P CheckFormat.cmake.
cmake_minimum_required(VERSION 3.25)
file(GLOB folders LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(sources "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}" OR folder MATCHES "^\\." OR EXISTS "${SOURCE_DIR}/${folder}/CMakeCache.txt")
    continue()
  endif()
  file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.c")
  list(APPEND sources ${found})
endforeach()
if(NOT sources)
  message(FATAL_ERROR "no C++ file found under ${SOURCE_DIR}")
endif()

set(faults "")
foreach(source IN LISTS sources)
  execute_process(COMMAND "${CLANG_FORMAT}" --style=file --dry-run --Werror "${source}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE diagnostics)
  if(NOT status EQUAL 0)
    string(REGEX MATCH "^[^\n]*" first "${diagnostics}")
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    list(APPEND faults "${name}: ${first}")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "not formatted as .clang-format says (run clang-format -i on each):\n${text}")
endif()
list(LENGTH sources count)
message(STATUS "formatting kept: ${count} files as .clang-format says")
