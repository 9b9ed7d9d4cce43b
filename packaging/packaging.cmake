# SPDX-License-Identifier: MIT
# The install rules and the Debian package: the program, its manual page, its .desktop
# entry, its AppStream metainfo, hicolor icons drawn from the game's own map, and the
# README, the replay guide, the copyright file and the changelog in the doc folder, all
# under the install prefix (so DESTDIR works). `make package` builds the .deb with the
# package preset (hardened flags, the program in /usr/games) and runs Debian's checks on it
# (packaging/check); its library dependencies are found by dpkg-shlibdeps, those it opens
# only when a surface needs them included.
set(kalvorinth_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(kalvorinth_staged ${PROJECT_BINARY_DIR}/packaging)

# Who and where the project is: cmake/identity.cmake.
set(KALVORINTH_INSTALL_BINDIR "${CMAKE_INSTALL_BINDIR}" CACHE STRING
    "Where the program is installed under the prefix (the package preset: games, as Debian puts games)")
set(KALVORINTH_DOC_DIR "${CMAKE_INSTALL_FULL_DOCDIR}")

# The changelog's newest entry is the release: its version must be the project's, and its
# date is the release date of the metainfo and the manual page.
file(STRINGS ${kalvorinth_packaging}/changelog kalvorinth_changelog_top LIMIT_COUNT 1)
if(NOT kalvorinth_changelog_top MATCHES "^kalvorinth \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line is not 'kalvorinth (VERSION) ...'")
elseif(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the newest entry is ${CMAKE_MATCH_1}, the project is "
                      "${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}")
endif()
file(STRINGS ${kalvorinth_packaging}/changelog kalvorinth_changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT kalvorinth_changelog_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: the first entry's trailer has no date like 'Thu, 24 Dec 2026 12:00:00 +0000'")
endif()
set(kalvorinth_year ${CMAKE_MATCH_3})
math(EXPR kalvorinth_day "${CMAKE_MATCH_1}")
set(kalvorinth_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND kalvorinth_months ${CMAKE_MATCH_2} kalvorinth_month)
if(kalvorinth_month LESS 0)
  message(FATAL_ERROR "packaging/changelog: '${CMAKE_MATCH_2}' in the first entry's date is not a month")
endif()
math(EXPR kalvorinth_month "${kalvorinth_month} + 1")
string(REGEX REPLACE "^(.)$" "0\\1" kalvorinth_month ${kalvorinth_month})
string(REGEX REPLACE "^(.)$" "0\\1" kalvorinth_day ${kalvorinth_day})
set(KALVORINTH_RELEASE_DATE "${kalvorinth_year}-${kalvorinth_month}-${kalvorinth_day}")

# The copyright file carries LICENSE's notice and text in the machine-readable form.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE kalvorinth_license_lines)
set(KALVORINTH_COPYRIGHT "")
set(KALVORINTH_LICENSE_TEXT "")
foreach(line IN LISTS kalvorinth_license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(KALVORINTH_COPYRIGHT "${CMAKE_MATCH_1}")
  elseif(KALVORINTH_COPYRIGHT STREQUAL "")
  elseif(line STREQUAL "")
    string(APPEND KALVORINTH_LICENSE_TEXT " .\n")
  else()
    string(APPEND KALVORINTH_LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n|\n$" "" KALVORINTH_LICENSE_TEXT "${KALVORINTH_LICENSE_TEXT}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${kalvorinth_packaging}/changelog)

install(TARGETS kalvorinth RUNTIME DESTINATION ${KALVORINTH_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compilers' notes, as Debian's own
# package builds do.
if(CMAKE_OBJCOPY)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KALVORINTH_INSTALL_BINDIR}/kalvorinth\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")
endif()
install(FILES ${kalvorinth_packaging}/${KALVORINTH_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The recordings' file type, which the desktop entry opens.
install(FILES ${kalvorinth_packaging}/${KALVORINTH_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
configure_file(${kalvorinth_packaging}/${KALVORINTH_APP_ID}.metainfo.xml ${kalvorinth_staged}/${KALVORINTH_APP_ID}.metainfo.xml @ONLY)
install(FILES ${kalvorinth_staged}/${KALVORINTH_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
configure_file(${kalvorinth_packaging}/copyright.in ${kalvorinth_staged}/copyright @ONLY)
install(FILES ${kalvorinth_staged}/copyright ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/replay.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page and the changelog are installed compressed, as Debian wants them
# (gzip -9n: the best compression, and no name or time stamp, so builds are repeatable).
if(NOT EMSCRIPTEN)
  find_program(KALVORINTH_GZIP gzip REQUIRED)
  configure_file(${PROJECT_SOURCE_DIR}/docs/kalvorinth.6 ${kalvorinth_staged}/kalvorinth.6 @ONLY)
  configure_file(${kalvorinth_packaging}/changelog ${kalvorinth_staged}/changelog COPYONLY)
  set(kalvorinth_compressed)
  foreach(file kalvorinth.6 changelog)
    add_custom_command(OUTPUT ${kalvorinth_staged}/${file}.gz
      COMMAND ${KALVORINTH_GZIP} -9nkf ${kalvorinth_staged}/${file}
      DEPENDS ${kalvorinth_staged}/${file}
      COMMENT "Compressing ${file}")
    list(APPEND kalvorinth_compressed ${kalvorinth_staged}/${file}.gz)
  endforeach()
  add_custom_target(kalvorinth_compressed_docs ALL DEPENDS ${kalvorinth_compressed})
  install(FILES ${kalvorinth_staged}/kalvorinth.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${kalvorinth_staged}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The icon is drawn from the game's map by the core alone, so it is built whether or not a
# window back-end is: the window takes it as its window icon, make_icon writes the PNGs.
if(NOT EMSCRIPTEN)
  add_library(kalvorinth_icon STATIC ${kalvorinth_packaging}/icon.cpp)
  target_link_libraries(kalvorinth_icon PUBLIC kalvorinth_core PRIVATE kalvorinth_warnings)

  # A cross-built tool could not run here: the Windows program has no icon files.
  if(NOT CMAKE_CROSSCOMPILING)
    add_executable(kalvorinth_make_icon ${kalvorinth_packaging}/make_icon.cpp)
    target_link_libraries(kalvorinth_make_icon PRIVATE kalvorinth_icon kalvorinth_png kalvorinth_kit kalvorinth_warnings)
    set(kalvorinth_icon_files)
    foreach(size 16 24 32 48 64 128 256)
      set(icon ${kalvorinth_staged}/icons/${size}x${size}/kalvorinth.png)
      add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${kalvorinth_staged}/icons/${size}x${size}
        COMMAND kalvorinth_make_icon ${size} ${icon}
        DEPENDS kalvorinth_make_icon
        COMMENT "Drawing the ${size}x${size} icon from the map")
      list(APPEND kalvorinth_icon_files ${icon})
      install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(kalvorinth_icons ALL DEPENDS ${kalvorinth_icon_files})
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvorinth)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "geography quiz: name the states or their capitals on a map")
set(CPACK_PACKAGE_DESCRIPTION "\
An outline map of the 48 contiguous United States and the five Great Lakes
fills one region in colour, and you type its name or the name of its capital.
Ten questions make a test; the results screen gives your score and offers
another test, until every region has been asked once. It is a faithful
re-creation of the four-colour quiz games of the early personal computers.

The game plays in a desktop window (SDL2) with its tunes as square waves, or
in a terminal drawn in 24-bit colour, and it replays scripted games headless
for tests.")
set(CPACK_PACKAGE_CONTACT "${KALVORINTH_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KALVORINTH_HOMEPAGE}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

# The libraries that the program opens only when a surface needs them
# (cmake/late_libraries.cmake) are dependencies all the same, read off a program linked
# with them (late_links.cpp) when cpack runs (late_depends.cmake.in).
get_property(kalvorinth_late_files GLOBAL PROPERTY KALVORINTH_LATE_LIBRARY_FILES)
find_program(KALVORINTH_DPKG dpkg)
if(kalvorinth_late_files AND KALVORINTH_DPKG)
  add_executable(kalvorinth_late_links ${kalvorinth_packaging}/late_links.cpp)
  get_property(kalvorinth_late_tables GLOBAL PROPERTY KALVORINTH_LATE_TABLES)
  get_property(kalvorinth_late_includes GLOBAL PROPERTY KALVORINTH_LATE_INCLUDE_DIRS)
  foreach(table IN LISTS kalvorinth_late_tables)
    target_compile_definitions(kalvorinth_late_links PRIVATE KALVORINTH_LATE_${table})
  endforeach()
  if("XLIB" IN_LIST kalvorinth_late_tables)
    target_compile_definitions(kalvorinth_late_links PRIVATE KALVORINTH_X11)
  endif()
  target_include_directories(kalvorinth_late_links PRIVATE ${PROJECT_SOURCE_DIR} ${kalvorinth_late_includes})
  target_link_libraries(kalvorinth_late_links PRIVATE ${kalvorinth_late_files} kalvorinth_warnings)
  set(kalvorinth_late_packages "")
  foreach(file IN LISTS kalvorinth_late_files)
    execute_process(COMMAND ${KALVORINTH_DPKG} -S "${file}" OUTPUT_VARIABLE owner ERROR_QUIET RESULT_VARIABLE failed)
    if(failed OR NOT owner MATCHES "^([^:]+):")
      message(FATAL_ERROR "No package holds ${file}, which the program opens late; "
                          "configure with -DKALVORINTH_LATE_LIBRARIES=OFF to link it as usual")
    endif()
    list(APPEND kalvorinth_late_packages ${CMAKE_MATCH_1})
  endforeach()
  list(REMOVE_DUPLICATES kalvorinth_late_packages)
  list(LENGTH kalvorinth_late_packages kalvorinth_late_count)
  configure_file(${kalvorinth_packaging}/late_depends.cmake.in ${PROJECT_BINARY_DIR}/late_depends.cmake.in @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/late_depends.cmake INPUT ${PROJECT_BINARY_DIR}/late_depends.cmake.in)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/late_depends.cmake)
endif()
include(CPack)
