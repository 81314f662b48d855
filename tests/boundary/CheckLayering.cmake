# Fails when a layer includes a header of a layer it must not know: platform/ includes only platform/ (and the
# system's libraries), record/ only platform/ and itself, driver/ and host/ nothing of the system's folders (the
# fax job record they read is record/'s). Run as cmake -DSOURCE_DIR=... -P CheckLayering.cmake.
cmake_minimum_required(VERSION 3.25)
set(system_folders plugin output destinations settings checks)
set(faults "")

# Adds to `faults` each quoted include in `layer`/ of a folder in the remaining arguments, or by a relative path.
function(check_layer layer)
  set(forbidden ${ARGN})
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      string(REGEX REPLACE "/.*" "" folder "${header}")
      if(header MATCHES "\\.\\./")
        list(APPEND faults "${source}: includes \"${header}\" by a relative path out of its folder")
      elseif(folder IN_LIST forbidden)
        list(APPEND faults "${source}: ${layer}/ includes \"${header}\" of ${folder}/")
      endif()
    endforeach()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

check_layer(platform record host gui driver tests ${system_folders})
check_layer(record host gui driver tests ${system_folders})
check_layer(driver host gui tests ${system_folders})
check_layer(host driver ${system_folders})

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "layering broken:\n${text}")
endif()
message(STATUS "layering kept: platform/, record/, driver/ and host/ include only what they may")
