# Project-wide compiler flags: warnings everywhere, -Werror in CI, and the
# sanitizer build used for the unit tests.
add_compile_options(-Wall -Wextra)
if(TALLYGROVE_WERROR)
  add_compile_options(-Werror)
endif()
if(TALLYGROVE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# Failure reports name source places relative to the project, not the build machine.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
