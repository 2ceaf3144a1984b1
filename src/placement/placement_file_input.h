#pragma once

// Reading the window-state file's bytes at start. Whatever stands at the
// path, the start neither fails nor waits: a folder, a FIFO, a device, a file
// that cannot be read or one larger than any table this program writes is
// an unusable file, which means starting with no saved state.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tallygrove::placement {

// The program writes one record of about 250 bytes for each window label it
// has seen. A mebibyte holds some four thousand of them, far more than any
// table of this program, while it bounds what reading and parsing a damaged
// or hostile file may cost the start in memory and time.
inline constexpr std::size_t largest_placement_file = std::size_t { 1 } << 20;

// The whole file, or nothing when it is not a regular file, cannot be read,
// is larger than the cap, or changes size while it is read. Never throws,
// never blocks on a FIFO.
std::optional<std::string> read_placement_file_bytes(std::filesystem::path const& path) noexcept;

}
