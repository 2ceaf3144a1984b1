#pragma once

// Replacing a whole file so that a crash, a full disk or a second instance
// saving at the same moment never leaves it half written: the bytes go to a
// temporary file of this process's own in the same folder, which is then
// renamed over the old one.

#include "base/result.h"

#include <filesystem>
#include <string_view>

namespace tallygrove {

enum class FlushToDisk {
    // Waits until the new file and the folder entry are on the disk.
    Yes,
    // Leaves that to the kernel; only for measuring the rest of the work.
    No,
};

// Afterwards `path` holds either its old bytes or `bytes`, never a mix. A
// symbolic link at `path` keeps pointing where it did: its target is
// replaced. The file keeps its permission bits; a new one gets the usual
// mode of a created file (0666 less the umask). On failure the old file is
// untouched, no temporary file is left, and the error carries the
// operating system's text.
[[nodiscard]] Result<void> replace_file_atomically(std::filesystem::path const& path, std::string_view bytes,
    FlushToDisk flush = FlushToDisk::Yes);

}
