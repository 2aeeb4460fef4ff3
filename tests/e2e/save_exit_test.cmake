# The game executable where its saves cannot be written: a headless run plays on, says so and
# ends with a non-zero code, and the next run on a mended folder ends with 0. A second copy on a
# folder another copy holds plays nothing and ends with the reason. Release builds log warnings
# and errors (stderr and the log file); info lines only with --verbose.
#   cmake -DGAME=tile-meadow -DDIR=scratch-folder [-DFLOCK=flock] -P save_exit_test.cmake
foreach(var GAME DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${DIR}")
set(data "${DIR}/data")
file(MAKE_DIRECTORY "${data}")

# As a release build runs, whatever this build is.
function(run out_rc out_log out_err)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env TM_DEVELOPMENT=0 ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE err TIMEOUT 60)
  set(${out_rc} "${rc}" PARENT_SCOPE)
  set(${out_log} "${log}" PARENT_SCOPE)
  set(${out_err} "${err}" PARENT_SCOPE)
endfunction()

# A folder where the progress's temporary file goes: every write of it fails, as on a full disk.
file(MAKE_DIRECTORY "${data}/GameData.dat.tmp")
run(rc log err "${GAME}" --headless --autoplay --levels 2 --seed 7 --data-dir "${data}")
if(NOT rc EQUAL 3)
  message(FATAL_ERROR "saves failing: exit ${rc} (want 3)\n${log}\n${err}")
endif()
if(NOT log MATCHES "autoplay: 2 levels")
  message(FATAL_ERROR "saves failing: the levels were not all played:\n${log}")
endif()
if(NOT err MATCHES "Save failed: Cannot create [^\n]*GameData.dat.tmp" OR NOT err MATCHES "the last save failed")
  message(FATAL_ERROR "saves failing: stderr does not say so:\n${err}")
endif()
if(err MATCHES "\\[info\\]")
  message(FATAL_ERROR "info lines without --verbose:\n${err}")
endif()
file(READ "${data}/tile-meadow.log" logfile)
if(NOT logfile MATCHES "Save failed: Cannot create")
  message(FATAL_ERROR "the log file does not hold the failure:\n${logfile}")
endif()

file(REMOVE_RECURSE "${data}/GameData.dat.tmp")
run(rc log err "${GAME}" --headless --autoplay --levels 1 --seed 7 --data-dir "${data}" --verbose)
if(NOT rc EQUAL 0 OR NOT EXISTS "${data}/GameData.dat")
  message(FATAL_ERROR "mended folder: exit ${rc}\n${err}")
endif()
if(NOT err MATCHES "\\[info\\] Saved Data:")
  message(FATAL_ERROR "--verbose shows no info lines:\n${err}")
endif()

# Another copy holds the progress's lock for as long as it runs.
if(FLOCK)
  run(rc log err "${FLOCK}" "${data}/GameData.dat.lock" "${GAME}" --headless --autoplay --levels 1 --seed 7
      --data-dir "${data}")
  if(NOT rc EQUAL 4 OR NOT err MATCHES "Tile Meadow is already open in another window" OR log MATCHES "level ")
    message(FATAL_ERROR "second copy: exit ${rc} (want 4)\n${log}\n${err}")
  endif()
endif()
file(REMOVE_RECURSE "${DIR}")
