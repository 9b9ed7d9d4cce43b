# SPDX-License-Identifier: MIT
# Builds the Windows installer (cmake -P, from packaging/windows/windows.cmake) with wixl from
# packaging/windows/kalvorinth.wxs and the files the zip holds (STAGE, laid out and dated by
# zip.cmake). The same commit gives the same bytes: the product's and the package's codes
# come from the version (and the commit's time), and the installer's own dates are the
# commit's (wixl runs on a clock stopped there; msibuild then sets the package's code, which
# wixl would draw at random).
set(upgrade_code 12CA92A9-1E6C-41AC-BF22-39FC48E15E96)
string(UUID product_code NAMESPACE ${upgrade_code} NAME "product ${VERSION}" TYPE SHA1 UPPER)
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${SOURCE} log -1 --format=%ct OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_status ERROR_QUIET)
  if(NOT git_status EQUAL 0)
    message(FATAL_ERROR "The installer is dated by the commit: set SOURCE_DATE_EPOCH where ${SOURCE} is not a git checkout")
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be whole seconds since 1970, not '${epoch}'")
endif()
string(UUID package_code NAMESPACE ${upgrade_code} NAME "package ${VERSION} ${epoch}" TYPE SHA1 UPPER)
set(ENV{TZ} UTC)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP date "%Y-%m-%d %H:%M:%S" UTC)

# wixl takes the files' names relative to where it runs.
get_filename_component(work ${MSI} DIRECTORY)
file(RELATIVE_PATH stage ${work} ${STAGE})
file(RELATIVE_PATH icon ${work} ${ICON})
file(REMOVE ${MSI})
execute_process(
  COMMAND faketime -f "${date}" wixl --arch x64 -D Version=${VERSION} -D Publisher=${PUBLISHER}
          -D UpgradeCode=${upgrade_code} -D ProductCode=${product_code} -D PackageCode=${package_code}
          -D Stage=${stage} -D Icon=${icon} -o ${MSI} ${WXS}
  WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND faketime -f "${date}" msibuild ${MSI} -s "Kalvorinth ${VERSION}, a geography quiz" ${PUBLISHER} "x64;1033"
          "{${package_code}}"
  COMMAND_ERROR_IS_FATAL ANY)
