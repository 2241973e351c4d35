# Fails when a file of app/ includes a folder above its own (docs/architecture.md, "Layers").
# Run as a build step: cmake -DSOURCE_DIR=<repo> -P CheckLayers.cmake
#
# A folder may include its own files, any folder of a lower rank, and (from a ui/ folder) the
# windows of a lower rank. A core folder never includes a ui/ folder, and two folders of the
# same rank do not include each other. A new subsystem adds its folder here with its rank.
# Inside a folder with a _sub_<folder> list, a sub-folder includes only its own sub-folder
# and those of a lower rank.
set(_sub_charts history 0 studies 1 model 2 export 3 files 3 ui 4)
set(_ranks
  base 0
  qtext 1 quotes 1 diagnostics 1
  service 2
  frame 3
  scenarios 4
  tables 5 charts 5 alerts 5 web 5
  depth 6 portfolio 6 search 6 ticker 6
  shell 7
  velqapp 8)

function(_rank folder out)
  _rank_in(_ranks ${folder} r)
  set(${out} ${r} PARENT_SCOPE)
endfunction()

function(_rank_in list name out)
  list(FIND ${list} "${name}" at)
  if(at LESS 0)
    set(${out} -1 PARENT_SCOPE)
  else()
    math(EXPR next "${at} + 1")
    list(GET ${list} ${next} r)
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
      if(DEFINED _sub_${from})
        string(REGEX MATCH "^[^/]+/([^/]+)/" _m ${f})
        _rank_in(_sub_${from} "${CMAKE_MATCH_1}" from_sub)
        string(REGEX MATCH "^[^/]+/([^/]+)/" _m ${path})
        _rank_in(_sub_${from} "${CMAKE_MATCH_1}" to_sub)
        if(from_sub LESS 0 OR to_sub LESS 0)
          list(APPEND _bad "${f}: includes ${path}, outside the ranked sub-folders of app/${from}")
        elseif(to_sub GREATER from_sub)
          list(APPEND _bad "${f}: includes ${path}, which is above its sub-folder of app/${from}")
        endif()
      endif()
    elseif(NOT to_rank LESS from_rank)
      list(APPEND _bad "${f}: includes ${path}, which is not below app/${from}")
    endif()
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n  " _text)
  message(FATAL_ERROR "Upward includes:\n  ${_text}")
endif()
