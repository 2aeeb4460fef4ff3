# Chains of headless autoplay runs on one folder, days apart, always end: when the farm's taps
# cannot reach a sleeping pet (a popup over it, another hit area in front), the errand gives up
# its visit instead of tapping for ever. Each run gets a time limit; running into it fails.
#   cmake -DGAME=tile-meadow -DDIR=scratch-folder -P farm_autoplay_ends_test.cmake
foreach(var GAME DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

function(play folder levels seed offset)
  execute_process(COMMAND "${GAME}" --headless --autoplay --levels ${levels} --seed ${seed} --clock-offset ${offset}
                          --data-dir "${folder}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 0)
    string(REGEX MATCH "[^\n]*\n[^\n]*\n[^\n]*$" tail "${log}")
    message(FATAL_ERROR "seed ${seed}, offset ${offset}: the run did not end (${rc}); last lines:\n${tail}")
  endif()
  if(NOT log MATCHES "autoplay: ${levels} levels")
    message(FATAL_ERROR "seed ${seed}, offset ${offset}: no summary:\n${log}")
  endif()
endfunction()

# Two runs on day 0, then one a day later.
file(REMOVE_RECURSE "${DIR}")
play("${DIR}/a" 40 100 0)
play("${DIR}/a" 40 101 0)
play("${DIR}/a" 40 102 86400)
# Five runs three days apart.
foreach(i RANGE 4)
  math(EXPR seed "7 + ${i}")
  math(EXPR offset "${i} * 259200")
  play("${DIR}/b" 25 ${seed} ${offset})
endforeach()
file(REMOVE_RECURSE "${DIR}")
