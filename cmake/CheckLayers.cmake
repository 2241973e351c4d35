# Fails when a file of app/ includes a folder above its own (docs/architecture.md, "Layers").
# Run as a build step: cmake -DSOURCE_DIR=<repo> -P CheckLayers.cmake
#
# A folder may include its own files, any folder of a lower rank, and (from a ui/ folder) the
# windows of a lower rank. A core folder never includes a ui/ folder, and two folders of the
# same rank do not include each other. A new subsystem adds its folder here with its rank.
set(_ranks
  base 0
  qtext 1 quotes 1 diagnostics 1
  service 2
  frame 3
  tables 4 charts 4
  shell 5
  velqapp 6)

function(_rank folder out)
  list(FIND _ranks ${folder} at)
  if(at LESS 0)
    set(${out} -1 PARENT_SCOPE)
  else()
    math(EXPR next "${at} + 1")
    list(GET _ranks ${next} r)
    set(${out} ${r} PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR}/app
  ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp)
set(_bad "")
foreach(f IN LISTS _files)
  string(REGEX MATCH "^[^/]+" from ${f})
  set(from_ui FALSE)
  if(f MATCHES "^[^/]+/(.+/)?ui/" OR from STREQUAL "velqapp") # the program's main() shows windows
    set(from_ui TRUE)
  endif()
  _rank(${from} from_rank)
  if(from_rank LESS 0)
    list(APPEND _bad "${f}: folder app/${from} has no rank in cmake/CheckLayers.cmake")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/app/${f} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
  foreach(line IN LISTS _includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" path "${line}")
    string(REGEX MATCH "^[^/]+" to ${path})
    _rank(${to} to_rank)
    if(to_rank LESS 0)
      continue() # not a folder of app/ (the unpacker, the plug-in contract)
    endif()
    set(to_ui FALSE)
    if(path MATCHES "^[^/]+/(.+/)?ui/")
      set(to_ui TRUE)
    endif()
    if(to_ui AND NOT from_ui)
      list(APPEND _bad "${f}: core code includes the windows of ${path}")
    elseif(to STREQUAL from)
      # its own folder
    elseif(NOT to_rank LESS from_rank)
      list(APPEND _bad "${f}: includes ${path}, which is not below app/${from}")
    endif()
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n  " _text)
  message(FATAL_ERROR "Upward includes:\n  ${_text}")
endif()
