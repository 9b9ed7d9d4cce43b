# SPDX-License-Identifier: MIT
# Desktop integration and the Debian package: the program, its .desktop entry, its
# AppStream metainfo and hicolor icons drawn from the game's own map, all under the
# install prefix (so DESTDIR works). `cpack -G DEB` in a build folder makes the .deb; its
# library dependencies are found by dpkg-shlibdeps.
include(GNUInstallDirs)
set(kalvorinth_packaging ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${kalvorinth_packaging}/kalvorinth.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${kalvorinth_packaging}/kalvorinth.metainfo.xml ${PROJECT_BINARY_DIR}/packaging/kalvorinth.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/kalvorinth.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon is drawn from the game's map by the core alone, so it is built whether or not a
# window back-end is: the window takes it as its window icon, make_icon writes the PNGs.
if(NOT EMSCRIPTEN)
  add_library(kalvorinth_icon STATIC ${kalvorinth_packaging}/icon.cpp)
  target_link_libraries(kalvorinth_icon PUBLIC kalvorinth_core PRIVATE kalvorinth_warnings)

  find_package(PNG QUIET)
  if(PNG_FOUND)
    add_executable(kalvorinth_make_icon ${kalvorinth_packaging}/make_icon.cpp)
    target_link_libraries(kalvorinth_make_icon PRIVATE kalvorinth_icon PNG::PNG kalvorinth_warnings)
    set(kalvorinth_icon_files)
    foreach(size 16 24 32 48 64 128 256)
      set(icon ${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size}/kalvorinth.png)
      add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size}
        COMMAND kalvorinth_make_icon ${size} ${icon}
        DEPENDS kalvorinth_make_icon
        COMMENT "Drawing the ${size}x${size} icon from the map")
      list(APPEND kalvorinth_icon_files ${icon})
      install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(kalvorinth_icons ALL DEPENDS ${kalvorinth_icon_files})
  else()
    message(STATUS "libpng not found: the icons are not drawn (install libpng-dev)")
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvorinth)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "geography quiz: name the states or their capitals on an outline map")
set(CPACK_PACKAGE_CONTACT "Kalvorinth developers <kalvorinth@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
