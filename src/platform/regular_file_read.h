#pragma once

// Reading a small file whole, whatever stands at its path: a folder, a FIFO,
// a device, a file that cannot be read or one larger than the caller's cap
// gives nothing, and the read neither fails loudly nor waits.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tallygrove {

// The whole file, or nothing when it is not a regular file, cannot be read,
// is larger than `limit` bytes, or changes size while it is read. Never
// throws, never blocks on a FIFO or a pipe.
std::optional<std::string> read_regular_file(std::filesystem::path const& path, std::size_t limit) noexcept;

}
