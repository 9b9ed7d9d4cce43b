# SPDX-License-Identifier: MIT
# The libraries the program opens only when a surface first needs them, not at start-up
# (platform/kit/late_library.h): SDL for the window and the speaker, Xlib for the window.
# Where it is off (Windows, macOS, or asked) they are linked as usual.
if(UNIX AND NOT APPLE AND NOT EMSCRIPTEN)
  set(kalvorinth_late_default ON)
else()
  set(kalvorinth_late_default OFF)
endif()
option(KALVORINTH_LATE_LIBRARIES "Open SDL and Xlib when a surface first needs them, not at start-up"
       ${kalvorinth_late_default})

# Sets `out` to the name under which the shared library `file` is opened (its SONAME), and
# notes the library, the table of its functions (SDL, XLIB) and the folders of its
# headers (the rest of the arguments) for the package's dependencies
# (packaging/packaging.cmake). Leaves `out` empty where that name cannot be read; the
# library is then linked as usual.
function(kalvorinth_late_library out table file)
  set(${out} "" PARENT_SCOPE)
  if(NOT file OR NOT EXISTS "${file}" OR NOT CMAKE_OBJDUMP)
    return()
  endif()
  file(REAL_PATH "${file}" real)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${real}" OUTPUT_VARIABLE dump ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT dump MATCHES "SONAME[ \t]+([^ \t\r\n]+)")
    message(STATUS "Cannot read the SONAME of ${file}: it is linked as usual")
    return()
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY KALVORINTH_LATE_LIBRARY_FILES "${real}")
  set_property(GLOBAL APPEND PROPERTY KALVORINTH_LATE_TABLES "${table}")
  set_property(GLOBAL APPEND PROPERTY KALVORINTH_LATE_INCLUDE_DIRS ${ARGN})
endfunction()
