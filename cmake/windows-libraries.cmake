# What the Windows tree builds for itself from Debian's sources, because
# Debian has no Windows build of it: libidn2 (so that both platforms run the
# same IDNA) and GoogleTest. Its tests run under Wine, each program in the
# tree's own Wine prefix.
include(ExternalProject)

# The program is for Windows 10 and later; the headers then declare what it calls.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00)

set(TALLYGROVE_IDN2_SOURCE "${CMAKE_BINARY_DIR}/_deps/libidn2-source" CACHE PATH
    "Debian's libidn2 source tree, as scripts/fetch-idn2-source.sh unpacks it")
if(NOT EXISTS "${TALLYGROVE_IDN2_SOURCE}/configure")
  message(FATAL_ERROR "No libidn2 source at ${TALLYGROVE_IDN2_SOURCE}: "
    "run scripts/fetch-idn2-source.sh ${TALLYGROVE_IDN2_SOURCE} first")
endif()
set(idn2_prefix "${CMAKE_BINARY_DIR}/_deps/libidn2")
ExternalProject_Add(libidn2_windows
  SOURCE_DIR "${TALLYGROVE_IDN2_SOURCE}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/_deps/libidn2-build"
  INSTALL_DIR "${idn2_prefix}"
  CONFIGURE_COMMAND <SOURCE_DIR>/configure --quiet --host=${TALLYGROVE_MINGW_TRIPLET} --prefix=<INSTALL_DIR>
    --with-included-unistring --disable-shared --enable-static --disable-doc --disable-nls
    CC=${CMAKE_C_COMPILER}
  BUILD_COMMAND make -s
  INSTALL_COMMAND make -s install
  BUILD_BYPRODUCTS "${idn2_prefix}/lib/libidn2.a"
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
file(MAKE_DIRECTORY "${idn2_prefix}/include")
add_library(tallygrove_idn2 STATIC IMPORTED GLOBAL)
set_target_properties(tallygrove_idn2 PROPERTIES
  IMPORTED_LOCATION "${idn2_prefix}/lib/libidn2.a"
  INTERFACE_INCLUDE_DIRECTORIES "${idn2_prefix}/include"
  # The header otherwise declares every function as imported from a DLL.
  INTERFACE_COMPILE_DEFINITIONS IDN2_STATIC)
add_dependencies(tallygrove_idn2 libidn2_windows)

# nlohmann-json is header-only, but its package names /usr/include, where the
# host's C library headers would shadow the target's. Only its own folder is
# put on the include path.
set(json_headers "${CMAKE_BINARY_DIR}/_deps/nlohmann-json-include")
file(MAKE_DIRECTORY "${json_headers}")
file(CREATE_LINK /usr/include/nlohmann "${json_headers}/nlohmann" SYMBOLIC)
if(NOT EXISTS "${json_headers}/nlohmann/json.hpp")
  message(FATAL_ERROR "nlohmann-json is not installed (/usr/include/nlohmann/json.hpp; package nlohmann-json3-dev)")
endif()
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE "${json_headers}")
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

if(TALLYGROVE_BUILD_TESTS)
  set(TALLYGROVE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "Debian's GoogleTest sources (package googletest)")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # Its own build defines the GTest:: targets the tests link.
  add_subdirectory("${TALLYGROVE_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()

# Every Windows executable that CTest starts runs under Wine in this prefix,
# which the tests' first fixture makes afresh.
set(TALLYGROVE_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh;${TALLYGROVE_WINE_PREFIX}")
