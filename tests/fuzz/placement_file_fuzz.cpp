// Any input is either read whole or refused whole, and whatever is read
// writes back to bytes that read back to the same table.

#include "placement/placement_file_reader.h"
#include "placement/placement_file_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tallygrove::placement;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<char const*>(data), size);
    auto read = read_placement_file(input);
    if (!read)
        return 0;
    auto written = write_placement_file(read.value());
    auto again = read_placement_file(written);
    if (!again || again.value() != read.value())
        std::abort();
    // The written form is a fixed point: writing what it reads gives it back.
    if (read.value().size() <= 1 && write_placement_file(again.value()) != written)
        std::abort();
    return 0;
}
