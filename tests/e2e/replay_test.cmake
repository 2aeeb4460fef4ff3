# A seeded headless run with a start instant replays: the same chain of two runs (the second a day
# later) on two fresh folders prints the same summaries and leaves the same save files, byte for
# byte, whatever the machine's clock and load. Each chain has a folder of its own around its data
# folder, so the two do not share the hearts board kept beside it.
#   cmake -DGAME=tile-meadow -DDIR=scratch-folder -P replay_test.cmake
foreach(var GAME DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${DIR}")

function(play folder offset out_summary)
  execute_process(COMMAND "${GAME}" --headless --autoplay --levels 30 --seed 7 --clock-at 1800000000
                          --clock-offset ${offset} --data-dir "${folder}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game ended with ${rc}:\n${err}")
  endif()
  if(NOT log MATCHES "(autoplay: [^\n]*)")
    message(FATAL_ERROR "no summary in:\n${log}")
  endif()
  set(${out_summary} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

play("${DIR}/one/data" 0 one_first)
play("${DIR}/one/data" 86400 one_second)
play("${DIR}/two/data" 0 two_first)
play("${DIR}/two/data" 86400 two_second)
if(NOT one_first STREQUAL two_first OR NOT one_second STREQUAL two_second)
  message(FATAL_ERROR "the summaries differ:\n${one_first}\n${two_first}\n${one_second}\n${two_second}")
endif()
if(one_first MATCHES "gold earned [0-9]+\\.")
  message(FATAL_ERROR "the gold is not as the game shows it: ${one_first}")
endif()
foreach(file GameData.dat Settings.json Reminders.json)
  if(NOT EXISTS "${DIR}/one/data/${file}")
    message(FATAL_ERROR "no ${file} after the runs")
  endif()
  file(SHA256 "${DIR}/one/data/${file}" a)
  file(SHA256 "${DIR}/two/data/${file}" b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${file} differs between the two chains")
  endif()
endforeach()
file(REMOVE_RECURSE "${DIR}")
