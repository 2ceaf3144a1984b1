# What differs between the two Windows packages, read by cpack once per
# generator. The installer's files go straight into the install folder, and
# its name says it is the installer.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
