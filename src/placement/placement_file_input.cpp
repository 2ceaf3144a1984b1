/*
 * Reads the placement file's bytes through the platform's regular-file reader, with a size cap.
 */
#include "placement/placement_file_input.h"

#include "platform/regular_file_read.h"

namespace tallygrove::placement {

std::optional<std::string> read_placement_file_bytes(std::filesystem::path const& path) noexcept
{
    return read_regular_file(path, largest_placement_file);
}

}
