# The Debian package, made by `cpack` in the build tree: the installed files of
# `cmake --install` under /usr, and dependencies named one by one. The list is
# written out rather than computed from the build machine (dpkg-shlibdeps), because
# some of what the program needs is no library that a linker or a library check
# sees: without glib-networking the engine cannot speak HTTPS, and without
# ca-certificates it trusts no server.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallygrove)
set(CPACK_PACKAGE_VENDOR quorvex)
# The synopsis does not repeat the package's name: a package list shows both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop window for the hosted Tallygrove application")
set(CPACK_PACKAGE_DESCRIPTION "Opens the hosted Tallygrove application in a desktop window of its own.
It remembers the window's size, position and state, keeps the application's
profile between runs, opens links to other sites in the default browser,
saves downloads in the download folder, and shows why when the application
cannot be reached.")
set(CPACK_PACKAGE_VERSION "${TALLYGROVE_VERSION}")
# A Debian version sorts "~" before everything, which is what a semantic
# version's pre-release means: 1.0.0~rc.1 comes before 1.0.0.
string(REGEX REPLACE "^([0-9]+\\.[0-9]+\\.[0-9]+)-" "\\1~" CPACK_DEBIAN_PACKAGE_VERSION "${TALLYGROVE_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "quorvex <desktop@quorvex.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_STRIP_FILES ON)
set(TALLYGROVE_DEB_DEPENDS
  "libc6 (>= 2.36)"
  "libgcc-s1 (>= 3.0)"
  "libstdc++6 (>= 12)"
  "libglib2.0-0 (>= 2.74)"
  "libgdk-pixbuf-2.0-0 (>= 2.42)"
  "libgtk-3-0 (>= 3.24)"
  "libatk1.0-0 (>= 2.46)"
  "libx11-6"
  "libidn2-0 (>= 2.3)"
  "libwebkit2gtk-4.1-0 (>= 2.40)"
  "libjavascriptcoregtk-4.1-0 (>= 2.48)"
  "libsoup-3.0-0 (>= 3.0)"
  "glib-networking"
  "ca-certificates"
  CACHE INTERNAL "Depends of the Debian package, one entry each")
list(JOIN TALLYGROVE_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# English spelling is what most users expect out of the box; other languages'
# dictionaries are used when present.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us, adwaita-icon-theme")
include(CPack)

# What Debian asks of every package besides the program: the copyright, a
# changelog (a native package's, since the version has no Debian revision)
# and a manual page, the last two compressed as Debian compresses them.
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND date -u -R -d "${TALLYGROVE_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE TALLYGROVE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(package_docs "${PROJECT_BINARY_DIR}/package-docs")
configure_file("${PROJECT_SOURCE_DIR}/resources/debian/changelog.in" "${package_docs}/changelog" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/resources/tallygrove.1" "${package_docs}/tallygrove.1" @ONLY)
set(compressed_docs)
foreach(doc IN ITEMS changelog tallygrove.1)
  add_custom_command(OUTPUT "${package_docs}/${doc}.gz"
    COMMAND "${GZIP}" -9nkf "${package_docs}/${doc}"
    DEPENDS "${package_docs}/${doc}"
    COMMENT "Compressing ${doc} for the package"
    VERBATIM)
  list(APPEND compressed_docs "${package_docs}/${doc}.gz")
endforeach()
add_custom_target(tallygrove_package_docs ALL DEPENDS ${compressed_docs})
install(FILES "${PROJECT_SOURCE_DIR}/resources/debian/copyright" "${package_docs}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${package_docs}/tallygrove.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
