# Checks the include rules of cmake/include_rules.cmake over a source tree and
# fails naming every offending file:line. Needs nothing but CMake:
#
#   cmake -DZR_CHECK=engine -DZR_ROOT=<tree> -P cmake/check_includes.cmake
#   cmake -DZR_CHECK=game   -DZR_ROOT=<tree> -P cmake/check_includes.cmake
#
# engine: (a) a file outside engine/<module>/ (in engine/, game/, apps/ or
#             tools/) includes one of the module's private headers, or a
#             public header of the module does (handing it to every caller);
#         (b) a file in engine/ includes anything of game/, apps/ or tools/.
# game:   (c) a file in a game/ folder includes a header of a folder above it
#             (or a leaf folder includes another one it may not);
#         (d) two game/ folders include each other.
#
# Includes are read as written ("engine/x/y.h" from the repository root, or
# relative to the including file when such a file exists there).

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ZR_ROOT)
  get_filename_component(ZR_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
if(NOT ZR_CHECK STREQUAL "engine" AND NOT ZR_CHECK STREQUAL "game")
  message(FATAL_ERROR "check_includes: set -DZR_CHECK=engine or -DZR_CHECK=game")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/include_rules.cmake")

set(violations 0)
macro(report where text)
  message("${where}: ${text}")
  math(EXPR violations "${violations} + 1")
endmacro()

# Sets <out> to the includes of <file> (repository-relative) as a list of
# "<line>|<included path>" entries.
function(read_includes file out)
  file(READ "${ZR_ROOT}/${file}" text)
  get_filename_component(dir "${file}" DIRECTORY)
  set(found "")
  set(line 1)
  set(re "(^|\n)[ \t]*#[ \t]*include[ \t]*[\"<]([^\">\n]+)[\">]")
  while(TRUE)
    string(REGEX MATCH "${re}" m "${text}")
    if(m STREQUAL "")
      break()
    endif()
    set(path "${CMAKE_MATCH_2}")
    string(FIND "${text}" "${m}" pos)
    string(SUBSTRING "${text}" 0 ${pos} before)
    string(REGEX MATCHALL "\n" nl "${before}")
    list(LENGTH nl n)
    math(EXPR line "${line} + ${n}")
    if(m MATCHES "^\n")
      math(EXPR line "${line} + 1")
    endif()
    string(LENGTH "${m}" len)
    math(EXPR cut "${pos} + ${len}")
    string(SUBSTRING "${text}" ${cut} -1 text)
    # A path relative to the including file wins when that file exists.
    if(EXISTS "${ZR_ROOT}/${dir}/${path}" AND NOT path MATCHES "^(engine|game|apps|tools)/")
      get_filename_component(abs "${ZR_ROOT}/${dir}/${path}" ABSOLUTE)
      file(RELATIVE_PATH path "${ZR_ROOT}" "${abs}")
    endif()
    list(APPEND found "${line}|${path}")
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(sources_under out)
  set(all "")
  foreach(root ${ARGN})
    if(IS_DIRECTORY "${ZR_ROOT}/${root}")
      file(GLOB_RECURSE part RELATIVE "${ZR_ROOT}" "${ZR_ROOT}/${root}/*.h"
           "${ZR_ROOT}/${root}/*.hpp" "${ZR_ROOT}/${root}/*.cpp" "${ZR_ROOT}/${root}/*.cc")
      list(APPEND all ${part})
    endif()
  endforeach()
  list(SORT all)
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

# ---------------------------------------------------------------- engine
if(ZR_CHECK STREQUAL "engine")
  sources_under(files engine game apps tools)
  set(seen_known "")
  list(JOIN ZR_ENGINE_FORBIDDEN_ROOTS "|" forbidden)
  foreach(f ${files})
    set(owner "")
    if(f MATCHES "^engine/([^/]+)/")
      set(owner "${CMAKE_MATCH_1}")
    endif()
    read_includes("${f}" incs)
    foreach(entry ${incs})
      string(REGEX MATCH "^([0-9]+)\\|(.*)$" _ "${entry}")
      set(line "${CMAKE_MATCH_1}")
      set(path "${CMAKE_MATCH_2}")
      set(module "")
      if(path MATCHES "^engine/([^/]+)/internal/")
        set(module "${CMAKE_MATCH_1}")
      elseif(path IN_LIST ZR_PRIVATE_FORWARDERS AND path MATCHES "^engine/([^/]+)/")
        set(module "${CMAKE_MATCH_1}")
      endif()
      if(module AND NOT module STREQUAL owner)
        if("${f}|${path}" IN_LIST ZR_KNOWN_ENGINE_VIOLATIONS)
          message("${f}:${line}: includes ${path}, a private header of engine/${module} "
                  "(known, listed in cmake/include_rules.cmake)")
          list(APPEND seen_known "${f}|${path}")
        else()
          report("${f}:${line}" "includes ${path}, a private header of engine/${module}")
        endif()
      endif()
      # A public header that includes a private one hands it to every caller.
      if(module STREQUAL owner AND owner AND f MATCHES "\\.h(pp)?$"
         AND NOT f MATCHES "^engine/[^/]+/internal/" AND NOT f IN_LIST ZR_PRIVATE_FORWARDERS)
        report("${f}:${line}" "public header includes ${path}, a private header of its module")
      endif()
      if(owner AND path MATCHES "^(${forbidden})/")
        report("${f}:${line}" "includes ${path}: the engine knows nothing of ${CMAKE_MATCH_1}/")
      endif()
    endforeach()
  endforeach()
  foreach(known ${ZR_KNOWN_ENGINE_VIOLATIONS})
    string(REGEX REPLACE "\\|.*" "" known_file "${known}")
    if(EXISTS "${ZR_ROOT}/${known_file}" AND NOT known IN_LIST seen_known)
      string(REPLACE "|" " no longer includes " gone "${known}")
      report("cmake/include_rules.cmake" "${gone}: delete it from ZR_KNOWN_ENGINE_VIOLATIONS")
    endif()
  endforeach()
  if(violations GREATER 0)
    message(FATAL_ERROR "${violations} include(s) cross an engine module boundary "
                        "(rules: cmake/include_rules.cmake)")
  endif()
  message("Engine module boundaries hold (${ZR_ROOT})")
  return()
endif()

# ---------------------------------------------------------------- game
# rank of each folder: 0 is the top
set(rank 0)
foreach(folder ${ZR_GAME_ORDER})
  set(rank_${folder} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()

sources_under(files game)
set(edges "")
foreach(f ${files})
  if(NOT f MATCHES "^game/([^/]+)/")
    continue()
  endif()
  set(from "${CMAKE_MATCH_1}")
  if(NOT DEFINED rank_${from})
    report("${f}:1" "game/${from}/ is not in the folder order (cmake/include_rules.cmake)")
    continue()
  endif()
  read_includes("${f}" incs)
  foreach(entry ${incs})
    string(REGEX MATCH "^([0-9]+)\\|(.*)$" _ "${entry}")
    set(line "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    if(NOT path MATCHES "^game/([^/]+)/")
      continue()
    endif()
    set(to "${CMAKE_MATCH_1}")
    if(to STREQUAL from)
      continue()
    endif()
    if(NOT DEFINED rank_${to})
      report("${f}:${line}" "includes ${path}: game/${to}/ is not in the folder order")
      continue()
    endif()
    if(rank_${to} LESS rank_${from})
      report("${f}:${line}"
             "includes ${path}: game/${from}/ stands below game/${to}/ and may not include upward")
    elseif(from IN_LIST ZR_GAME_LEAVES AND NOT "${from}->${to}" IN_LIST ZR_GAME_LEAF_EXCEPTIONS)
      report("${f}:${line}"
             "includes ${path}: game/${from}/ is a leaf and knows only the engine")
    endif()
    # first site of each folder-to-folder arrow, for the two-way check
    if(NOT DEFINED site_${from}_${to})
      set(site_${from}_${to} "${f}:${line}")
      list(APPEND edges "${from}>${to}")
    endif()
  endforeach()
endforeach()

foreach(edge ${edges})
  string(REPLACE ">" ";" pair "${edge}")
  list(GET pair 0 a)
  list(GET pair 1 b)
  if(rank_${a} LESS rank_${b} AND DEFINED site_${b}_${a})
    report("${site_${a}_${b}}"
           "game/${a}/ and game/${b}/ include each other (back: ${site_${b}_${a}})")
  endif()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) in game/ break the folder order "
                      "(rules: cmake/include_rules.cmake)")
endif()
message("Game folders include only downward (${ZR_ROOT})")
