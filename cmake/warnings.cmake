# Project-wide compiler flags: warnings everywhere, -Werror in CI.
add_compile_options(-Wall -Wextra)
if(TALLYGROVE_WERROR)
  add_compile_options(-Werror)
endif()
# Failure reports name source places relative to the project, not the build machine.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)

# The same flags without anything a sanitizer tree adds, for code that runs
# in processes that are not instrumented.
set(TALLYGROVE_PLAIN_COMPILE_OPTIONS -Wall -Wextra -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
if(TALLYGROVE_WERROR)
  list(APPEND TALLYGROVE_PLAIN_COMPILE_OPTIONS -Werror)
endif()
