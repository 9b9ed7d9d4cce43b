# SPDX-License-Identifier: MIT
# cmake -DNODE=node -DPROGRAM=program.js -DOUTPUT=file -P run_to_file.cmake
# Runs an Emscripten program with node and writes what it prints to OUTPUT; a failed run
# leaves no OUTPUT behind, so the next build tries again.
execute_process(COMMAND ${NODE} ${PROGRAM} OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "${PROGRAM} failed under ${NODE}: ${status}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
