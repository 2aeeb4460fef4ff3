# The game executable itself: a headless autoplay of a few levels, then a second start on the
# same data folder must go on at the saved level with the saved gold. Also, a data folder the
# game cannot use must stop it before it plays.
#   cmake -DGAME=tile-meadow -DSAVE=tile-meadow-save -DDIR=scratch-folder -P restart_test.cmake
foreach(var GAME SAVE DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
set(data "${DIR}/data")

function(play levels out_log)
  execute_process(COMMAND "${GAME}" --headless --autoplay --levels ${levels} --seed 7 --data-dir "${data}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE err TIMEOUT 30)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game ended with ${rc}:\n${log}\n${err}")
  endif()
  set(${out_log} "${log}" PARENT_SCOPE)
endfunction()

function(saved out_index out_gold)
  execute_process(COMMAND "${SAVE}" dump "${data}/GameData.dat" RESULT_VARIABLE rc OUTPUT_VARIABLE dump
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "no readable save: ${err}")
  endif()
  string(JSON count LENGTH "${dump}" KeyValuePairs)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON key GET "${dump}" KeyValuePairs ${i} key)
    # Lists (the farm's pets) have no single value.
    string(JSON value ERROR_VARIABLE noValue GET "${dump}" KeyValuePairs ${i} value)
    if(key STREQUAL "LevelIndex")
      set(${out_index} ${value} PARENT_SCOPE)
    elseif(key STREQUAL "Gold")
      string(REGEX REPLACE "\\.0+$" "" value "${value}")  # a double of whole gold
      set(${out_gold} ${value} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# The gold a run's summary says it earned (every coin pays whole gold). A cleared board made a
# triple of every pick, so each cleared level must have paid 5 gold a pick by its end, coins
# still in the air included.
function(earned log out)
  if(NOT log MATCHES "autoplay: [0-9]+ levels, [0-9]+ cleared, [0-9]+ failed, gold earned ([0-9]+)")
    message(FATAL_ERROR "no summary in:\n${log}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  string(REGEX MATCHALL "level [0-9]+ index [0-9]+ cleared picks [0-9]+ gold [0-9.]+" levels "${log}")
  foreach(line IN LISTS levels)
    string(REGEX MATCH "picks ([0-9]+) gold ([0-9.]+)" _ "${line}")
    math(EXPR want "${CMAKE_MATCH_1} * 5")
    if(NOT CMAKE_MATCH_2 STREQUAL want)
      message(FATAL_ERROR "${line}: want gold ${want}")
    endif()
  endforeach()
endfunction()

play(3 first)
saved(index gold)
earned("${first}" firstEarned)
if(NOT index EQUAL 3)
  message(FATAL_ERROR "three levels played, saved level index ${index}:\n${first}")
endif()
if(NOT gold EQUAL firstEarned OR gold EQUAL 0)
  message(FATAL_ERROR "earned ${firstEarned} gold, saved ${gold}")
endif()

play(1 second)
if(NOT second MATCHES "level 1 index ${index} ")
  message(FATAL_ERROR "the second start did not go on at level index ${index}:\n${second}")
endif()
saved(index2 gold2)
earned("${second}" secondEarned)
math(EXPR expected "${gold} + ${secondEarned}")
if(NOT index2 EQUAL 4 OR NOT gold2 EQUAL expected)
  message(FATAL_ERROR "after the second start: level index ${index2} (want 4), gold ${gold2} (want ${expected})")
endif()

# A regular file where the folder should be: refused at start, with a reason.
file(WRITE "${DIR}/not-a-folder" "x")
execute_process(COMMAND "${GAME}" --headless --frames 5 --data-dir "${DIR}/not-a-folder"
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE err TIMEOUT 30)
if(rc EQUAL 0 OR NOT err MATCHES "not-a-folder")
  message(FATAL_ERROR "a file as data folder: exit ${rc}, said '${err}'")
endif()
file(REMOVE_RECURSE "${DIR}")
