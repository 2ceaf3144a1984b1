# Microsoft's WebView2 SDK (its headers and the x64 loader DLL), restored at
# configure time into the build tree by the .NET client, from the pinned
# project in cmake/webview2-sdk/: --locked-mode makes the restore fail when
# the package's content hash differs from the one in its lock file. Nothing
# of the package is kept in the repository.
#
# Sets TALLYGROVE_WEBVIEW2 (ON when the SDK is at hand), the interface
# target tallygrove_webview2_sdk, TALLYGROVE_WEBVIEW2_HEADER, TALLYGROVE_WEBVIEW2_LOADER_DLL
# and TALLYGROVE_WEBVIEW2_LICENSE.
set(TALLYGROVE_WEBVIEW2 OFF)
find_program(TALLYGROVE_DOTNET dotnet)
if(NOT TALLYGROVE_DOTNET)
  message(STATUS "WebView2 view: not built, no dotnet to restore the WebView2 SDK with; the program can only tell whether the runtime is installed")
  return()
endif()

set(webview2_sdk_version 1.0.3719.77)
set(webview2_root "${CMAKE_BINARY_DIR}/_deps/webview2-sdk")
set(webview2_native "${webview2_root}/packages/microsoft.web.webview2/${webview2_sdk_version}/build/native")
if(NOT EXISTS "${webview2_native}/include/WebView2.h" OR NOT EXISTS "${webview2_native}/x64/WebView2Loader.dll")
  file(COPY "${PROJECT_SOURCE_DIR}/cmake/webview2-sdk/WebView2Sdk.csproj"
            "${PROJECT_SOURCE_DIR}/cmake/webview2-sdk/packages.lock.json"
       DESTINATION "${webview2_root}/project")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
      DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
      "${TALLYGROVE_DOTNET}" restore --locked-mode --packages "${webview2_root}/packages"
      "${webview2_root}/project/WebView2Sdk.csproj"
    RESULT_VARIABLE restored OUTPUT_VARIABLE restore_output ERROR_VARIABLE restore_output)
  if(NOT restored EQUAL 0 OR NOT EXISTS "${webview2_native}/include/WebView2.h")
    message(FATAL_ERROR "dotnet restore of the WebView2 SDK ${webview2_sdk_version} failed:\n${restore_output}")
  endif()
endif()

set(TALLYGROVE_WEBVIEW2 ON)
set(TALLYGROVE_WEBVIEW2_HEADER "${webview2_native}/include/WebView2.h")
set(TALLYGROVE_WEBVIEW2_LOADER_DLL "${webview2_native}/x64/WebView2Loader.dll")
set(TALLYGROVE_WEBVIEW2_LICENSE "${webview2_root}/packages/microsoft.web.webview2/${webview2_sdk_version}/LICENSE.txt")
add_library(tallygrove_webview2_sdk INTERFACE)
# -isystem: the headers carry MSVC's pragmas, and ours go first so that
# their include of EventToken.h finds mingw's header under its own name.
target_include_directories(tallygrove_webview2_sdk SYSTEM INTERFACE
  "${PROJECT_SOURCE_DIR}/src/engines/webview2/compat" "${webview2_native}/include")
message(STATUS "WebView2 view: built against the WebView2 SDK ${webview2_sdk_version}")
