# The Debian package, made by `cpack` in the build tree: the installed files of
# `cmake --install` under /usr, and dependencies named one by one. The list is
# written out rather than computed from the build machine (dpkg-shlibdeps), because
# some of what the program needs is no library that a linker or a library check
# sees: without glib-networking the engine cannot speak HTTPS, and without
# ca-certificates it trusts no server.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallygrove)
set(CPACK_PACKAGE_VENDOR quorvex)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Opens the hosted Tallygrove application in a desktop window of its own.")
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
