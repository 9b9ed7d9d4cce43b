# SPDX-License-Identifier: MIT
# cmake -DPROGRAM=dir -DSOURCE=platform/web -DICONS=dir -DSITE=dir -P assemble_site.cmake
# Puts the site together in SITE: the build's content hash, taken over every file of it,
# names the program, its script, the script that loads after the first frame and the audio
# worklet, and is written into the page, the scripts and the service worker wherever they say
# @KALVORINTH_BUILD@. The page, the worklet, the later script and the service worker are
# sent without their comments (the compiled script has none). The files of earlier builds
# are removed.
foreach(dir PROGRAM SOURCE ICONS SITE)
  if(NOT ${dir})
    message(FATAL_ERROR "assemble_site.cmake needs -D${dir}=...")
  endif()
endforeach()

set(icons icon-32.png icon-192.png icon-512.png icon-maskable-512.png)
# This script is among the inputs: how it puts the files together is part of the build.
set(inputs ${PROGRAM}/kalvorinth.js ${PROGRAM}/kalvorinth.wasm ${SOURCE}/speaker.js ${SOURCE}/later.js ${SOURCE}/index.html
    ${SOURCE}/sw.js ${SOURCE}/manifest.webmanifest ${CMAKE_CURRENT_LIST_FILE})
foreach(icon ${icons})
  list(APPEND inputs ${ICONS}/${icon})
endforeach()
set(hashes "")
foreach(input ${inputs})
  if(NOT EXISTS ${input})
    message(FATAL_ERROR "assemble_site.cmake: ${input} is missing")
  endif()
  file(SHA256 ${input} hash)
  string(APPEND hashes ${hash})
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 12 build)

file(MAKE_DIRECTORY ${SITE})
file(GLOB earlier ${SITE}/kalvorinth.js ${SITE}/kalvorinth.wasm ${SITE}/kalvorinth.*.js ${SITE}/kalvorinth.*.wasm
     ${SITE}/speaker.*.js ${SITE}/later.*.js)
if(earlier)
  file(REMOVE ${earlier})
endif()

# Text files, with the build's hash put in.
foreach(pair "${PROGRAM}/kalvorinth.js|kalvorinth.${build}.js" "${SOURCE}/index.html|index.html"
             "${SOURCE}/sw.js|sw.js" "${SOURCE}/speaker.js|speaker.${build}.js" "${SOURCE}/later.js|later.${build}.js")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  file(READ ${from} text)
  string(REPLACE "@KALVORINTH_BUILD@" "${build}" text "${text}")
  if(from MATCHES "/(sw|speaker|later|index)\\.(js|html)$")
    # Every line of comment but the first (the licence), and the page's style's comments.
    string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" text "${text}")
    string(REGEX REPLACE "/\\*[^*]*\\*/\n?" "" text "${text}")
  endif()
  file(WRITE ${SITE}/${to} "${text}")
endforeach()
file(COPY_FILE ${PROGRAM}/kalvorinth.wasm ${SITE}/kalvorinth.${build}.wasm)
file(COPY_FILE ${SOURCE}/manifest.webmanifest ${SITE}/manifest.webmanifest)
foreach(icon ${icons})
  file(COPY_FILE ${ICONS}/${icon} ${SITE}/${icon})
endforeach()
message(STATUS "The site is build ${build}")
