#include "platform/regular_file_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallygrove {
namespace {

bool is_regular_file(int descriptor)
{
    struct stat status { };
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

}

RegularFileHandle::RegularFileHandle(std::filesystem::path const& path)
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
    // come. A regular file reads the same either way.
    : m_file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
{
    if (m_file >= 0 && !is_regular_file(static_cast<int>(m_file))) {
        ::close(static_cast<int>(m_file));
        m_file = -1;
    }
}

RegularFileHandle::~RegularFileHandle()
{
    if (m_file >= 0)
        ::close(static_cast<int>(m_file));
}

bool RegularFileHandle::is_open() const
{
    return m_file >= 0;
}

std::optional<std::uint64_t> RegularFileHandle::size() const
{
    struct stat status { };
    if (::fstat(static_cast<int>(m_file), &status) != 0 || status.st_size < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

std::optional<std::size_t> RegularFileHandle::read_some(char* buffer, std::size_t count)
{
    while (true) {
        auto got = ::read(static_cast<int>(m_file), buffer, count);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            return std::nullopt;
    }
}

}
