#include "platform/regular_file_read.h"

#include <windows.h>

namespace tallygrove {
namespace {

class OpenFile {
public:
    explicit OpenFile(std::filesystem::path const& path)
        // Others may go on writing, renaming or deleting it meanwhile: a
        // read must never stop a save. FILE_FLAG_BACKUP_SEMANTICS lets a
        // folder open too, so that it is seen for what it is below.
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr))
    {
    }
    ~OpenFile()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    OpenFile(OpenFile const&) = delete;
    OpenFile& operator=(OpenFile const&) = delete;

    HANDLE handle() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Up to `limit` bytes from the current offset; stops early at the end.
std::optional<std::string> read_up_to(HANDLE file, std::size_t limit)
{
    std::string bytes(limit, '\0');
    std::size_t filled = 0;
    while (filled < limit) {
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + filled, static_cast<DWORD>(limit - filled), &got, nullptr))
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

std::optional<std::string> read_bounded(std::filesystem::path const& path, std::size_t limit)
{
    OpenFile file(path);
    if (file.handle() == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // Asked of what was opened, not of the path: a disk file, and not a
    // folder. Pipes, consoles and devices are not disk files.
    if (GetFileType(file.handle()) != FILE_TYPE_DISK)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(file.handle(), &information)
        || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file.handle(), &size) || size.QuadPart < 0
        || static_cast<unsigned long long>(size.QuadPart) > limit)
        return std::nullopt;
    auto expected = static_cast<std::size_t>(size.QuadPart);
    // One byte more than the size shows a file that grew meanwhile.
    auto bytes = read_up_to(file.handle(), expected + 1);
    // A file that changed size under us is read as unusable, not in part.
    if (!bytes || bytes->size() != expected)
        return std::nullopt;
    return bytes;
}

}

std::optional<std::string> read_regular_file(std::filesystem::path const& path, std::size_t limit) noexcept
{
    try {
        return read_bounded(path, limit);
    } catch (...) {
        // Allocating the buffer is all that can throw here; either way the
        // caller has no file to go on.
        return std::nullopt;
    }
}

}
