# zr_module(NAME SOURCES... DEPS ...): a static library whose public headers are
# included as "<layer>/<module>/<header>.h" from the repository root.
function(zr_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

