# Runs cmake/check_includes.cmake on two small trees: `clean` keeps every rule
# and must pass; `planted` is the same tree with one violation of each kind and
# must fail, naming each at its file and line.
#
#   cmake -DZR_SCRIPT=<cmake/check_includes.cmake> -DZR_CHECK=engine|game -P check_fixtures.cmake

set(here "${CMAKE_CURRENT_LIST_DIR}")
set(failures 0)

function(run_check root out_rc out_text)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DZR_CHECK=${ZR_CHECK} "-DZR_ROOT=${root}" -P
                          "${ZR_SCRIPT}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  set(${out_rc} "${rc}" PARENT_SCOPE)
  set(${out_text} "${o}${e}" PARENT_SCOPE)
endfunction()

if(ZR_CHECK STREQUAL "engine")
  set(expected
      "engine/render/camera.cpp:4: includes engine/core/internal/state.h, a private header of engine/core"
      "engine/core/object.cpp:4: includes game/world/room.h: the engine knows nothing of game/"
      "engine/core/object.h:2: public header includes engine/core/internal/state.h, a private header of its module")
else()
  set(expected
      "game/world/room.cpp:3: includes game/ui/hud.h: game/world/ stands below game/ui/"
      "game/camera/follow.cpp:4: includes game/world/room.h: game/camera/ stands below game/world/"
      "game/audio/sounds.cpp:2: includes game/save/record.h: game/audio/ is a leaf"
      "game/ui/hud.cpp:2: game/ui/ and game/world/ include each other (back: game/world/room.cpp:3)"
      "game/world/room.cpp:2: game/world/ and game/camera/ include each other (back: game/camera/follow.cpp:4)")
endif()

run_check("${here}/clean" rc text)
if(NOT rc EQUAL 0)
  message("The clean tree failed the ${ZR_CHECK} check:\n${text}")
  math(EXPR failures "${failures} + 1")
endif()

run_check("${here}/planted" rc text)
if(rc EQUAL 0)
  message("The planted tree passed the ${ZR_CHECK} check:\n${text}")
  math(EXPR failures "${failures} + 1")
endif()
foreach(line ${expected})
  string(FIND "${text}" "${line}" at)
  if(at EQUAL -1)
    message("Not reported: ${line}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
string(REGEX MATCHALL "\n[^\n]*:[0-9]+: " reported "\n${text}")
list(LENGTH reported n)
list(LENGTH expected want)
if(NOT n EQUAL want)
  message("Reported ${n} violations, planted ${want}:\n${text}")
  math(EXPR failures "${failures} + 1")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "The ${ZR_CHECK} include check misjudged its fixtures")
endif()
message("The ${ZR_CHECK} include check passes the clean tree and names every planted violation")
