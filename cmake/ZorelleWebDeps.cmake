# The browser build's libraries: built by web/deps.sh into ZR_WEB_PREFIX, outside
# the clone. The targets carry the same names as the desktop's, so the modules'
# CMake files do not know which build they are in.
set(ZR_WEB_PREFIX "$ENV{ZR_WEB_PREFIX}" CACHE PATH "The prefix web/deps.sh built the libraries into")
if(NOT ZR_WEB_PREFIX OR NOT EXISTS "${ZR_WEB_PREFIX}/.done")
  message(FATAL_ERROR "The browser build needs its libraries: run web/deps.sh (make web does) "
                      "and pass its prefix as ZR_WEB_PREFIX (now '${ZR_WEB_PREFIX}').")
endif()

function(zr_web_library target)
  cmake_parse_arguments(ARG "" "" "LIBS;DEFINES" ${ARGN})
  set(paths)
  foreach(lib ${ARG_LIBS})
    set(path "${ZR_WEB_PREFIX}/lib/lib${lib}.a")
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "${path} is missing: the library prefix is incomplete; remove it and run web/deps.sh again")
    endif()
    list(APPEND paths "${path}")
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ZR_WEB_PREFIX}/include"
    INTERFACE_LINK_LIBRARIES "${paths}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

# SDL2 includes itself as <SDL.h> inside <SDL2/...>.
zr_web_library(PkgConfig::SDL2 LIBS SDL2)
set_property(TARGET PkgConfig::SDL2 APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${ZR_WEB_PREFIX}/include/SDL2")
zr_web_library(PkgConfig::SDL2_MIXER LIBS SDL2_mixer)
zr_web_library(PkgConfig::SDL2_TTF LIBS SDL2_ttf freetype)
zr_web_library(PkgConfig::BULLET LIBS BulletDynamics BulletCollision LinearMath)
set_property(TARGET PkgConfig::BULLET APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${ZR_WEB_PREFIX}/include/bullet")
zr_web_library(SQLite::SQLite3 LIBS sqlite3)
zr_web_library(fmt::fmt LIBS fmt)
zr_web_library(glm::glm)
zr_web_library(nlohmann_json::nlohmann_json)
foreach(lib Recast Detour DetourCrowd DetourTileCache)
  zr_web_library(Recast::${lib} LIBS ${lib})
  set_property(TARGET Recast::${lib} APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${ZR_WEB_PREFIX}/include/recastnavigation")
endforeach()

# WebGL 2 through emscripten's GLES 3 headers, with the calls it lacks (web/gl).
add_library(zr_web_gl STATIC "${CMAKE_SOURCE_DIR}/web/gl/gl_compat.cpp")
target_include_directories(zr_web_gl PUBLIC "${CMAKE_SOURCE_DIR}/web/gl")
add_library(PkgConfig::EPOXY ALIAS zr_web_gl)

# stb is header-only; its Debian folder is linked in rather than put on the include
# path, which would bring the host's other headers along.
find_path(ZR_HOST_STB_DIR stb_image_write.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/third-party")
file(CREATE_LINK "${ZR_HOST_STB_DIR}" "${CMAKE_BINARY_DIR}/third-party/stb" SYMBOLIC)
set(STB_INCLUDE_DIR "${CMAKE_BINARY_DIR}/third-party/stb")
