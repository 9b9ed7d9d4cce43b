# SPDX-License-Identifier: MIT
# Lays out the Windows zip and packs it (cmake -P, from packaging/windows/windows.cmake):
#   NAME/kalvorinth.exe         the program, stripped
#   NAME/README.md, LICENSE.txt the project's README and licence
#   NAME/docs/replay.md         the replay guide that --help names
#   NAME/licences/*.txt         the licences of SDL2, libpng and zlib, linked into the program
set(folder ${STAGE}/${NAME})
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${folder}/docs ${folder}/licences)
execute_process(COMMAND ${STRIP} --strip-all -o ${folder}/kalvorinth.exe ${PROGRAM} COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${SOURCE}/README.md ${folder}/README.md)
file(COPY_FILE ${SOURCE}/LICENSE ${folder}/LICENSE.txt)
file(COPY_FILE ${SOURCE}/docs/replay.md ${folder}/docs/replay.md)
foreach(library SDL2 libpng zlib)
  file(COPY_FILE ${LICENCES}/${library}.txt ${folder}/licences/${library}.txt)
endforeach()
file(REMOVE ${ZIP})
# The same bytes for the same files: every entry gets one time, the release's.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip --mtime=2000-01-01 ${NAME}
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
