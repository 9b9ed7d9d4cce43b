# SPDX-License-Identifier: MIT
# The program on Windows (included by app/CMakeLists.txt): a windowed program that takes its
# parent's console when it has one (app/start_windows.cpp, which the linker puts before
# main), its manifest, icon and version in its resources, and the zip that `make windows`
# makes: the program, the README for Windows, the replay guide, the licence and the licences
# of the libraries linked into it.
enable_language(RC)
string(REPLACE "." "," KALVORINTH_VERSION_COMMAS "${PROJECT_VERSION},0")
set(KALVORINTH_VERSION_QUAD "${PROJECT_VERSION}.0")
set(KALVORINTH_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/kalvorinth.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kalvorinth.manifest ${KALVORINTH_MANIFEST} @ONLY)

# The program's icon, for Explorer and the taskbar, drawn from the game's map by the native
# icon tool (packaging/windows/build builds it, as make web does); without the tool the
# program has none.
set(KALVORINTH_MAKE_ICON "" CACHE FILEPATH "The native kalvorinth_make_icon, which draws the program's icon")
# The second icon, at index 1, is the recordings' (the installer gives it to their file type).
set(KALVORINTH_ICON_RESOURCE "")
set(kalvorinth_icon)
set(kalvorinth_icons)
if(KALVORINTH_MAKE_ICON AND EXISTS ${KALVORINTH_MAKE_ICON})
  set(kalvorinth_icon ${CMAKE_CURRENT_BINARY_DIR}/kalvorinth.ico)
  set(resource 1)
  foreach(kind program recording)
    set(ico ${CMAKE_CURRENT_BINARY_DIR}/kalvorinth.ico)
    set(shape)
    if(kind STREQUAL recording)
      set(ico ${CMAKE_CURRENT_BINARY_DIR}/kalvorinth-recording.ico)
      set(shape recording)
    endif()
    set(pictures)
    set(images)
    foreach(size 16 24 32 48 64 256)
      set(picture ${CMAKE_CURRENT_BINARY_DIR}/icon-${kind}-${size}.png)
      add_custom_command(OUTPUT ${picture} COMMAND ${KALVORINTH_MAKE_ICON} ${size} ${picture} ${shape}
                         DEPENDS ${KALVORINTH_MAKE_ICON} VERBATIM)
      list(APPEND pictures ${picture})
      list(APPEND images ${size}:${picture})
    endforeach()
    add_custom_command(OUTPUT ${ico}
      COMMAND ${PROJECT_SOURCE_DIR}/packaging/windows/make-ico ${ico} ${images}
      DEPENDS ${pictures} ${PROJECT_SOURCE_DIR}/packaging/windows/make-ico
      COMMENT "Packing the ${kind}'s icon"
      VERBATIM)
    list(APPEND kalvorinth_icons ${ico})
    string(APPEND KALVORINTH_ICON_RESOURCE "${resource} ICON \"${ico}\"\n")
    math(EXPR resource "${resource} + 1")
  endforeach()
endif()

configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kalvorinth.rc ${CMAKE_CURRENT_BINARY_DIR}/kalvorinth.rc @ONLY)
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/kalvorinth.rc APPEND PROPERTY OBJECT_DEPENDS ${KALVORINTH_MANIFEST}
             ${kalvorinth_icons})
target_sources(kalvorinth PRIVATE ${PROJECT_SOURCE_DIR}/app/start_windows.cpp ${CMAKE_CURRENT_BINARY_DIR}/kalvorinth.rc
               ${kalvorinth_icons})
set_target_properties(kalvorinth PROPERTIES WIN32_EXECUTABLE ON)
# No link time in the program's header, so that the same commit gives the same bytes.
target_link_options(kalvorinth PRIVATE -Wl,--wrap=main -Wl,--no-insert-timestamp)
target_link_libraries(kalvorinth PRIVATE shell32)

# The zip, at build/windows/kalvorinth-VERSION-windows-x86_64.zip.
set(kalvorinth_zip_name kalvorinth-${PROJECT_VERSION}-windows-x86_64)
set(KALVORINTH_WINDOWS_ZIP ${PROJECT_BINARY_DIR}/${kalvorinth_zip_name}.zip)
set(kalvorinth_licences ${KALVORINTH_WINDOWS_PREFIX}/licences)
# The README for Windows players, with the version filled in.
set(kalvorinth_readme ${CMAKE_CURRENT_BINARY_DIR}/README.txt)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${kalvorinth_readme} @ONLY)
set(kalvorinth_zip_sources ${kalvorinth_readme} ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/docs/replay.md
    ${kalvorinth_licences}/SDL2.txt ${kalvorinth_licences}/libpng.txt ${kalvorinth_licences}/zlib.txt)
# Made at every build, for they are dated by the commit, which no file here tells.
add_custom_target(kalvorinth_windows_zip
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:kalvorinth> -DSTRIP=${CMAKE_STRIP} -DNAME=${kalvorinth_zip_name}
          -DSOURCE=${PROJECT_SOURCE_DIR} -DREADME=${kalvorinth_readme} -DLICENCES=${kalvorinth_licences} -DSTAGE=${PROJECT_BINARY_DIR}/zip
          -DZIP=${KALVORINTH_WINDOWS_ZIP} -P ${PROJECT_SOURCE_DIR}/packaging/windows/zip.cmake
  BYPRODUCTS ${KALVORINTH_WINDOWS_ZIP}
  DEPENDS kalvorinth ${kalvorinth_zip_sources} ${PROJECT_SOURCE_DIR}/packaging/windows/zip.cmake
  COMMENT "Making ${kalvorinth_zip_name}.zip"
  VERBATIM)

# The installer, at build/windows/kalvorinth-VERSION-windows-x86_64.msi, from the zip's files.
set(KALVORINTH_WINDOWS_MSI ${PROJECT_BINARY_DIR}/${kalvorinth_zip_name}.msi)
string(REGEX REPLACE " *<.*" "" kalvorinth_publisher "${KALVORINTH_MAINTAINER}")
add_custom_target(kalvorinth_windows_msi
  COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DPUBLISHER=${kalvorinth_publisher} -DSOURCE=${PROJECT_SOURCE_DIR}
          -DSTAGE=${PROJECT_BINARY_DIR}/zip/${kalvorinth_zip_name} -DICON=${kalvorinth_icon}
          -DWXS=${PROJECT_SOURCE_DIR}/packaging/windows/kalvorinth.wxs -DMSI=${KALVORINTH_WINDOWS_MSI}
          -P ${PROJECT_SOURCE_DIR}/packaging/windows/msi.cmake
  BYPRODUCTS ${KALVORINTH_WINDOWS_MSI}
  DEPENDS ${kalvorinth_icon} ${PROJECT_SOURCE_DIR}/packaging/windows/kalvorinth.wxs
          ${PROJECT_SOURCE_DIR}/packaging/windows/msi.cmake
  COMMENT "Making ${kalvorinth_zip_name}.msi"
  VERBATIM)
add_dependencies(kalvorinth_windows_msi kalvorinth_windows_zip)
