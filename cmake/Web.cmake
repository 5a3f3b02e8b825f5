# The browser build: emscripten, with the libraries built by tools/web/build-deps.sh into
# HORDE_WEB_PREFIX. Defines the same imported targets the engine modules use on the desktop, so the
# modules themselves need no second set of rules.
if(NOT HORDE_WEB_PREFIX OR NOT EXISTS ${HORDE_WEB_PREFIX}/.complete)
  message(FATAL_ERROR "HORDE_WEB_PREFIX must name a prefix made by tools/web/build-deps.sh (got '${HORDE_WEB_PREFIX}')")
endif()
set(P ${HORDE_WEB_PREFIX})

# Exceptions are part of the engine's error handling (asset refusals): on in every object and at link.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

function(web_library target)
  cmake_parse_arguments(W "" "" "LIBS;INCLUDES;LINK" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l ${W_LIBS})
    if(NOT EXISTS ${P}/lib/lib${l}.a)
      message(FATAL_ERROR "web prefix ${P} lacks lib${l}.a")
    endif()
    list(APPEND libs ${P}/lib/lib${l}.a)
  endforeach()
  # Plain -I (not -isystem), so these headers come before emscripten's own copies (SDL in particular).
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs};${W_LINK}")
  target_compile_options(${target} INTERFACE ${W_INCLUDES})
endfunction()

web_library(PkgConfig::BULLET LIBS BulletDynamics BulletCollision LinearMath INCLUDES -I${P}/include/bullet)
foreach(lib Recast Detour DetourCrowd)
  web_library(RecastNavigation::${lib} LIBS ${lib} INCLUDES -I${P}/include/recastnavigation)
endforeach()
web_library(SQLite::SQLite3 LIBS sqlite3 INCLUDES -I${P}/include)
web_library(PkgConfig::SDL2 LIBS SDL2 INCLUDES -I${P}/include/SDL2)
web_library(PkgConfig::IMGUI LIBS imgui INCLUDES -I${P}/include/imgui -I${P}/include/imgui/backends -DIMGUI_IMPL_OPENGL_ES3)
web_library(PkgConfig::PNG LIBS png16 z INCLUDES -I${P}/include)
web_library(OpenGL::GL LINK -sUSE_WEBGL2=1 -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2)
# Emscripten's own OpenAL, over Web Audio.
web_library(PkgConfig::OPENAL LINK -lopenal)
web_library(Threads::Threads)
web_library(nlohmann_json::nlohmann_json)

# Header-only libraries come from the machine's Debian packages, through a folder of their own so
# that no native system header is on the browser build's include path.
file(COPY /usr/include/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/web-include)
target_compile_options(nlohmann_json::nlohmann_json INTERFACE -I${CMAKE_BINARY_DIR}/web-include)
