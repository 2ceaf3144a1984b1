#include "platform/regular_file_read.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallygrove {
namespace {

class OpenFile {
public:
    explicit OpenFile(std::filesystem::path const& path)
        // Without O_NONBLOCK, opening a FIFO waits for a writer that may
        // never come. A regular file reads the same either way.
        : m_descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
    {
    }
    ~OpenFile()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    OpenFile(OpenFile const&) = delete;
    OpenFile& operator=(OpenFile const&) = delete;

    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Up to `limit` bytes from the descriptor's current offset; stops early at
// the end of the file.
std::optional<std::string> read_up_to(int descriptor, std::size_t limit)
{
    std::string bytes(limit, '\0');
    std::size_t filled = 0;
    while (filled < limit) {
        auto got = ::read(descriptor, bytes.data() + filled, limit - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

std::optional<std::string> read_bounded(std::filesystem::path const& path, std::size_t limit)
{
    OpenFile file(path);
    if (file.descriptor() < 0)
        return std::nullopt;
    // Asked of what was opened, not of the path, so that nothing can be
    // swapped in between the look and the read.
    struct stat status { };
    if (::fstat(file.descriptor(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > limit)
        return std::nullopt;
    auto size = static_cast<std::size_t>(status.st_size);
    // One byte more than the size shows a file that grew meanwhile.
    auto bytes = read_up_to(file.descriptor(), size + 1);
    // A file that changed size under us is read as unusable, not in part.
    if (!bytes || bytes->size() != size)
        return std::nullopt;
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
