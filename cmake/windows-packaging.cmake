# The Windows packages, made by `cpack` in the Windows tree:
# - a zip of the program, the WebView2 loader it loads from its own folder,
#   the loader's licence notice, the notices of the other code the program is
#   built from, our catalogs and a short README, all as the install puts them;
# - an installer of the same files (NSIS, from cmake/windows-installer/),
#   per user and without administrator rights.
install(FILES "${TALLYGROVE_WEBVIEW2_LOADER_DLL}" DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${TALLYGROVE_WEBVIEW2_LICENSE}" DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME WebView2-LICENSE.txt)
install(FILES "${PROJECT_SOURCE_DIR}/resources/windows/README.txt" DESTINATION ${CMAKE_INSTALL_BINDIR})

# The program carries, linked in, libidn2 (with the parts of libunistring and
# the Unicode data it includes), nlohmann-json, and mingw-w64's runtime with
# winpthreads; their licences ask for their notices to travel with it. libgcc
# and libstdc++ are under GCC's runtime library exception, which asks for none.
# Each notice as its source ships it, named .txt for Windows' sake.
set(notice_folder ${CMAKE_INSTALL_BINDIR}/licenses)
set(notices
  "${TALLYGROVE_IDN2_SOURCE}/COPYING:libidn2-COPYING.txt"
  "${TALLYGROVE_IDN2_SOURCE}/COPYING.LESSERv3:libidn2-COPYING.LESSERv3.txt"
  "${TALLYGROVE_IDN2_SOURCE}/COPYINGv2:libidn2-COPYINGv2.txt"
  "${TALLYGROVE_IDN2_SOURCE}/COPYING.unicode:libidn2-COPYING.unicode.txt"
  "/usr/share/doc/nlohmann-json3-dev/copyright:nlohmann-json.txt"
  "/usr/share/doc/mingw-w64-common/copyright:mingw-w64.txt")
foreach(notice IN LISTS notices)
  string(REGEX MATCH "^(.*):([^:]*)$" matched "${notice}")
  if(NOT EXISTS "${CMAKE_MATCH_1}")
    message(FATAL_ERROR "The licence notice ${CMAKE_MATCH_1} is missing: the packages ship it")
  endif()
  install(FILES "${CMAKE_MATCH_1}" DESTINATION ${notice_folder} RENAME "${CMAKE_MATCH_2}")
endforeach()

find_program(TALLYGROVE_MAKENSIS makensis)
if(TALLYGROVE_MAKENSIS)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_NSIS_EXECUTABLE "${TALLYGROVE_MAKENSIS}")
else()
  message(STATUS "makensis not found (package nsis): cpack makes the zip only")
  set(CPACK_GENERATOR ZIP)
endif()
set(CPACK_PACKAGE_NAME Tallygrove)
set(CPACK_PACKAGE_VENDOR quorvex)
set(CPACK_PACKAGE_VERSION "${TALLYGROVE_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "Tallygrove-${TALLYGROVE_VERSION}-windows-x64")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Only our own program is stripped; Microsoft's DLL is shipped as it came.
set(CPACK_STRIP_FILES ON)
# The installer's script is ours (per user, its own uninstall entry); cpack
# fills in the files it lists and the lists the uninstaller deletes.
set(CPACK_MODULE_PATH "${PROJECT_SOURCE_DIR}/cmake/windows-installer")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/windows-installer/cpack-generators.cmake")
include(CPack)
