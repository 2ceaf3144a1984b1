#include "platform/regular_file_read.h"

#include "platform/regular_file_handle.h"

namespace tallygrove {
namespace {

std::optional<std::string> read_bounded(std::filesystem::path const& path, std::size_t limit)
{
    RegularFileHandle file(path);
    if (!file.is_open())
        return std::nullopt;
    auto size = file.size();
    if (!size || *size > limit)
        return std::nullopt;
    // One byte more than the size shows a file that grew meanwhile.
    std::string bytes(static_cast<std::size_t>(*size) + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        auto got = file.read_some(bytes.data() + filled, bytes.size() - filled);
        if (!got)
            return std::nullopt;
        if (*got == 0)
            break;
        filled += *got;
    }
    // A file that changed size under us is read as unusable, not in part.
    if (filled != *size)
        return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

}

std::optional<std::string> read_regular_file(std::filesystem::path const& path, std::size_t limit) noexcept
{
    try {
        return read_bounded(path, limit);
    } catch (...) {
        // Allocating the buffer is all that can throw here (it is bounded by
        // the cap, but memory may still run out); either way the caller
        // has no file to go on.
        return std::nullopt;
    }
}

}
