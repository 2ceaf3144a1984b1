#pragma once

// The mode a file the user creates gets by default.

#include <sys/types.h>

namespace tallygrove {

// 0666 less the process's umask, read without changing it.
mode_t usual_file_mode();

}
