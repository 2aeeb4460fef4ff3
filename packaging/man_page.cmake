# cmake -DEXE=PROGRAM -DNAME=tile-meadow -DSECTION=6 -DSUMMARY="..." -DVERSION=0.1.0 -DOUT=FILE.6 -P man_page.cmake
# A man page made from the program's own --help, so the two cannot drift apart: the summary line
# and the usage text as they are, set in a fixed font.
execute_process(COMMAND ${EXE} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc ERROR_VARIABLE err
                TIMEOUT 30)
if(NOT rc EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${EXE} --help ended with ${rc}: ${err}")
endif()
# roff: a backslash is written \e; a line that starts with a dot or an apostrophe would be a
# request, so it gets a zero-width \& first; a hyphen written \- stays a hyphen that man can
# search and copy.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")
string(REPLACE "-" "\\-" SUMMARY "${SUMMARY}")
string(REPLACE "-" "\\-" DESCRIPTION "${DESCRIPTION}")
string(REPLACE "-" "\\-" SEE_ALSO "${SEE_ALSO}")
string(TOUPPER "${NAME}" title)
string(REPLACE "-" "\\-" name "${NAME}")
# The date is the build's (SOURCE_DATE_EPOCH when set, for a build that can be repeated).
string(TIMESTAMP date "%Y-%m-%d" UTC)
string(CONCAT page ".TH ${title} ${SECTION} \"${date}\" \"Tile Meadow ${VERSION}\" \"Tile Meadow\"\n"
       ".SH NAME\n${name} \\- ${SUMMARY}\n"
       ".SH DESCRIPTION\n${DESCRIPTION}\n"
       ".SH OPTIONS\nWhat\n.B ${name} \\-\\-help\nprints:\n.PP\n.nf\n.ft CR\n${help}\n.ft\n.fi\n")
if(SEE_ALSO)
  string(APPEND page ".SH SEE ALSO\n${SEE_ALSO}\n")
endif()
file(WRITE ${OUT}.tmp "${page}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
