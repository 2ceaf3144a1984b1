# The Windows zip, made by `cpack` in the Windows tree: the program, the
# WebView2 loader it loads from its own folder, the loader's licence notice
# and a short README, all in one folder, as the install puts them.
install(FILES "${TALLYGROVE_WEBVIEW2_LOADER_DLL}" DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${TALLYGROVE_WEBVIEW2_LICENSE}" DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME WebView2-LICENSE.txt)
install(FILES "${PROJECT_SOURCE_DIR}/resources/windows/README.txt" DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tallygrove)
set(CPACK_PACKAGE_VENDOR quorvex)
set(CPACK_PACKAGE_VERSION "${TALLYGROVE_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "Tallygrove-${TALLYGROVE_VERSION}-windows-x64")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Only our own program is stripped; Microsoft's DLL is shipped as it came.
set(CPACK_STRIP_FILES ON)
include(CPack)
