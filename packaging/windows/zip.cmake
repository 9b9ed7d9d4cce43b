# SPDX-License-Identifier: MIT
# Lays out the Windows zip and packs it (cmake -P, from packaging/windows/windows.cmake):
#   NAME/kalvorinth.exe          the program, stripped
#   NAME/README.txt              for Windows players: starting, the keys, the files, the flags
#   NAME/LICENSE.txt             the licence
#   NAME/docs/replay.md          the replay guide that --help names
#   NAME/licences/*.txt          the licences of SDL2, libpng and zlib, linked into the program
# Its text ends its lines as Windows' does (CRLF). The same commit gives the same bytes: every
# entry is dated by the commit (SOURCE_DATE_EPOCH, else git's commit time), in a fixed
# order, with fixed permissions.
# The commit's time, in UTC (a zip's times are local times, which TZ would otherwise move);
# strip dates the program's header by it too.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${SOURCE} log -1 --format=%ct OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_status ERROR_QUIET)
  if(NOT git_status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "The zip is dated by the commit: set SOURCE_DATE_EPOCH where ${SOURCE} is not a git checkout")
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be whole seconds since 1970, not '${epoch}'")
endif()
set(ENV{TZ} UTC)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
set(folder ${STAGE}/${NAME})
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${folder}/docs ${folder}/licences)
execute_process(COMMAND ${STRIP} --strip-all -o ${folder}/kalvorinth.exe ${PROGRAM} COMMAND_ERROR_IS_FATAL ANY)

# A text file with Windows' line ends.
function(copy_text from to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${to} "${text}")
endfunction()
copy_text(${README} ${folder}/README.txt)
copy_text(${SOURCE}/LICENSE ${folder}/LICENSE.txt)
copy_text(${SOURCE}/docs/replay.md ${folder}/docs/replay.md)
set(entries ${NAME}/kalvorinth.exe ${NAME}/README.txt ${NAME}/LICENSE.txt ${NAME}/docs/replay.md)
foreach(library SDL2 libpng zlib)
  copy_text(${LICENCES}/${library}.txt ${folder}/licences/${library}.txt)
  list(APPEND entries ${NAME}/licences/${library}.txt)
endforeach()
set(files ${entries})
list(TRANSFORM files PREPEND ${STAGE}/)
file(CHMOD ${files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(CHMOD ${folder}/kalvorinth.exe PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
list(PREPEND entries ${NAME}/kalvorinth.exe)
list(PREPEND files ${folder}/kalvorinth.exe)
execute_process(COMMAND touch -d @${epoch} ${files} COMMAND_ERROR_IS_FATAL ANY)
# Without the extra fields of the system's own (owner, access and change times).
file(REMOVE ${ZIP})
execute_process(COMMAND zip -q -X -9 ${ZIP} ${entries} WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
