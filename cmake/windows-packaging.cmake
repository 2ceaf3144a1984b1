# The Windows packages, made by `cpack` in the Windows tree:
# - a zip of the program, the WebView2 loader it loads from its own folder,
#   the loader's licence notice, our catalogs and a short README, all as the
#   install puts them;
# - an installer of the same files (NSIS, from cmake/windows-installer/),
#   per user and without administrator rights.
install(FILES "${TALLYGROVE_WEBVIEW2_LOADER_DLL}" DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${TALLYGROVE_WEBVIEW2_LICENSE}" DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME WebView2-LICENSE.txt)
install(FILES "${PROJECT_SOURCE_DIR}/resources/windows/README.txt" DESTINATION ${CMAKE_INSTALL_BINDIR})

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
