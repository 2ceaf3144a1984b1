#pragma once

// The platform half of read_regular_file(): one file opened for reading,
// which is only ever a regular file on a disk.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace tallygrove {

class RegularFileHandle {
public:
    // Opens what stands at `path` if it is a regular file, without waiting
    // for anything (a FIFO's writer, a device); closed otherwise. The type is
    // asked of what was opened, not of the path, so that nothing can be
    // swapped in between the look and the read.
    explicit RegularFileHandle(std::filesystem::path const& path);
    ~RegularFileHandle();
    RegularFileHandle(RegularFileHandle const&) = delete;
    RegularFileHandle& operator=(RegularFileHandle const&) = delete;

    bool is_open() const;
    std::optional<std::uint64_t> size() const;
    // Up to `count` bytes at the current offset; 0 at the end of the file,
    // nothing when the read fails.
    std::optional<std::size_t> read_some(char* buffer, std::size_t count);

private:
    // A file descriptor on Linux, a HANDLE on Windows.
    std::intptr_t m_file;
};

}
