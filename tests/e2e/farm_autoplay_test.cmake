# The game executable itself: a headless autoplay of 40 levels ten days ahead on a fresh folder
# plays the farm too (pets and hearts in its summary), a restart on the same folder shows the
# same pets, and the next day's run hatches the egg the first run bought.
#   cmake -DGAME=tile-meadow -DDIR=scratch-folder -P farm_autoplay_test.cmake
foreach(var GAME DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")

function(play levels offset out_pets out_hearts out_hatched)
  execute_process(COMMAND "${GAME}" --headless --autoplay --levels ${levels} --seed 7 --clock-offset ${offset}
                          --data-dir "${DIR}/data"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE err TIMEOUT 600)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game ended with ${rc}:\n${log}\n${err}")
  endif()
  if(NOT log MATCHES "pets owned ([0-9]+), eggs hatched ([0-9]+), hearts ([0-9]+)")
    message(FATAL_ERROR "no farm words in the summary:\n${log}")
  endif()
  set(${out_pets} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${out_hatched} ${CMAKE_MATCH_2} PARENT_SCOPE)
  set(${out_hearts} ${CMAKE_MATCH_3} PARENT_SCOPE)
endfunction()

play(40 864000 pets hearts hatched)
if(pets LESS 1 OR hearts LESS 1)
  message(FATAL_ERROR "40 levels: pets owned ${pets}, hearts ${hearts}")
endif()
play(1 864000 pets2 hearts2 hatched2)
if(NOT pets2 EQUAL pets OR hearts2 LESS hearts)
  message(FATAL_ERROR "the restart shows pets ${pets2} (want ${pets}), hearts ${hearts2} (want ${hearts} or more)")
endif()
play(1 950400 pets3 hearts3 hatched3)
if(NOT hatched3 EQUAL 1 OR NOT pets3 GREATER pets)
  message(FATAL_ERROR "a day later: hatched ${hatched3} (want 1), pets ${pets3} (want more than ${pets})")
endif()
file(REMOVE_RECURSE "${DIR}")
