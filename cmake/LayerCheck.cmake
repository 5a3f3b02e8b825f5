# The layer check: every #include "..." of a source file is held against the layer map below, and an
# include that runs against the layers' order fails (the build runs it before compiling the game; CTest
# runs it on the tree and on a small tree that breaks the rules).
#
#   cmake -DROOT=<source root> [-DSTAMP=<file to touch on success>] -P cmake/LayerCheck.cmake
#
# Code above the engine does not use its detail namespaces either.
#
# The layers, lowest first. A file belongs to the layer of the longest matching path prefix; files
# outside these folders (tests, benchmarks, fuzz entry points, tools) are not checked.
#   platform/                                  the engine: includes platform/ only
#   game/core/HLBehaviour.*, gameutils/BaseManager.*
#                                              the registry base: platform/ and itself
#   gameutils/                                 the utility layer: the registry base and platform/
#   game/                                      the game: gameutils/, the registry base and platform/
#   app/                                       the program: everything above
if(NOT ROOT)
  message(FATAL_ERROR "layer check: give the source root with -DROOT=...")
endif()

set(layer_prefixes "game/core/HLBehaviour." "gameutils/BaseManager." "platform/" "gameutils/" "game/" "app/")
set(layer_names registry registry platform gameutils game app)
set(allowed_platform platform)
set(allowed_registry registry platform)
set(allowed_gameutils gameutils registry platform)
set(allowed_game game gameutils registry platform)
set(allowed_app app game gameutils registry platform)

# The layer of a path relative to the root (empty when it is in none).
function(layer_of path out)
  set(best "")
  set(bestLength 0)
  list(LENGTH layer_prefixes count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET layer_prefixes ${i} prefix)
    string(LENGTH "${prefix}" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL prefix AND length GREATER bestLength)
      list(GET layer_names ${i} best)
      set(bestLength ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp
  ${ROOT}/gameutils/*.h ${ROOT}/gameutils/*.cpp
  ${ROOT}/game/*.h ${ROOT}/game/*.cpp
  ${ROOT}/app/*.h ${ROOT}/app/*.cpp)
list(SORT sources)

set(violations "")
foreach(source ${sources})
  layer_of("${source}" from)
  if(from STREQUAL "")
    continue()
  endif()
  file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    layer_of("${included}" to)
    if(to STREQUAL "")
      continue()
    endif()
    list(FIND allowed_${from} ${to} found)
    if(found EQUAL -1)
      string(APPEND violations "\n  ${source} (${from}) includes \"${included}\" (${to})")
    endif()
  endforeach()
  # The engine's detail namespaces are its own: code above it uses the public names.
  if(NOT from STREQUAL "platform")
    file(STRINGS ${ROOT}/${source} reaches REGEX "detail::")
    if(reaches)
      string(APPEND violations "\n  ${source} (${from}) reaches into platform::detail")
    endif()
  endif()
endforeach()

if(violations)
  message(FATAL_ERROR "layer check: includes against the layers' order (app -> game -> gameutils -> registry base -> platform):${violations}")
endif()
list(LENGTH sources checked)
message(STATUS "layer check: ${checked} files keep the layers' order")
if(STAMP)
  file(TOUCH ${STAMP})
endif()
