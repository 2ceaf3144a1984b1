# Sanitizer trees. One build tree per kind, reused by every suite:
#   address  AddressSanitizer with UndefinedBehaviorSanitizer. Built with
#            clang, the same tree also builds the libFuzzer targets.
#   thread   ThreadSanitizer.
set(TALLYGROVE_SANITIZER "" CACHE STRING "Sanitizer kind of this tree: empty, address or thread")
set_property(CACHE TALLYGROVE_SANITIZER PROPERTY STRINGS "" address thread)

set(TALLYGROVE_FUZZ OFF)
if(TALLYGROVE_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Coverage for libFuzzer in every library the fuzz targets link.
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(TALLYGROVE_FUZZ ON)
  endif()
elseif(TALLYGROVE_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TALLYGROVE_SANITIZER STREQUAL "")
  message(FATAL_ERROR "TALLYGROVE_SANITIZER must be empty, address or thread, not '${TALLYGROVE_SANITIZER}'")
endif()

# A libFuzzer target, built only in the clang address tree.
#   tallygrove_add_fuzz_target(NAME SOURCES file... LIBRARIES lib...)
function(tallygrove_add_fuzz_target name)
  cmake_parse_arguments(FUZZ "" "" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT TALLYGROVE_FUZZ)
    return()
  endif()
  add_executable(${name} ${FUZZ_SOURCES})
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBRARIES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
