#pragma once

// The permission bits of a file, for the Linux tests of the modes that files
// are written with.

#include <filesystem>
#include <sys/stat.h>

namespace tallygrove::placement::testing {

// The permission bits of the file at `path`: 0 when there is no such file.
inline mode_t mode_of(std::filesystem::path const& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

}
