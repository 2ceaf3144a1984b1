# Project-wide compiler flags: warnings everywhere, -Werror in CI.
add_compile_options(-Wall -Wextra)
if(TALLYGROVE_WERROR)
  add_compile_options(-Werror)
endif()
# Failure reports name source places relative to the project, not the build machine.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
