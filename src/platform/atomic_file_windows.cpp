#include "platform/atomic_file.h"

#include "platform/random_bytes.h"
#include "platform/windows_error.h"
#include "platform/windows_text.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace tallygrove {
namespace {

namespace fs = std::filesystem;

// A name beside the target that no other save picks: the target's name and
// eight random bytes in hex.
Result<fs::path> temporary_name(fs::path const& target)
{
    std::array<std::uint8_t, 8> bytes {};
    if (auto filled = fill_random(bytes); !filled)
        return filled.error();
    static constexpr char digits[] = "0123456789abcdef";
    std::wstring suffix = L".";
    for (auto byte : bytes) {
        suffix += static_cast<wchar_t>(digits[byte >> 4]);
        suffix += static_cast<wchar_t>(digits[byte & 0xF]);
    }
    suffix += L".tmp";
    return target.parent_path() / (target.filename().wstring() + suffix);
}

// Owns the temporary file until it has been moved into place: whatever
// fails before that removes it.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path)
        : m_path(std::move(path))
    {
        // Opened by nobody else until it is closed, and never an existing file.
        m_handle = CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~TemporaryFile()
    {
        close_now();
        if (created() && !m_moved)
            DeleteFileW(m_path.c_str());
    }
    TemporaryFile(TemporaryFile const&) = delete;
    TemporaryFile& operator=(TemporaryFile const&) = delete;

    bool created() const { return m_handle != INVALID_HANDLE_VALUE || m_closed; }
    HANDLE handle() const { return m_handle; }
    fs::path const& path() const { return m_path; }

    bool close_now()
    {
        if (m_handle == INVALID_HANDLE_VALUE)
            return true;
        bool closed = CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        m_closed = true;
        return closed;
    }
    void mark_moved() { m_moved = true; }

private:
    fs::path m_path;
    HANDLE m_handle { INVALID_HANDLE_VALUE };
    bool m_closed { false };
    bool m_moved { false };
};

Result<void> write_all(HANDLE file, std::string_view bytes, fs::path const& path)
{
    while (!bytes.empty()) {
        DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), part, &written, nullptr))
            return last_windows_error("cannot write " + utf8_path(path));
        bytes.remove_prefix(written);
    }
    return {};
}

}

Result<void> replace_file_atomically(fs::path const& path, std::string_view bytes, FlushToDisk flush)
{
    fs::path target = path.parent_path().empty() ? fs::path(".") / path : path;
    auto name = temporary_name(target);
    if (!name)
        return name.error();
    TemporaryFile temporary(name.value());
    if (!temporary.created())
        return last_windows_error("cannot create a file in " + utf8_path(target.parent_path()));
    if (auto written = write_all(temporary.handle(), bytes, temporary.path()); !written)
        return written.error();
    if (flush == FlushToDisk::Yes && !FlushFileBuffers(temporary.handle()))
        return last_windows_error("cannot flush " + utf8_path(temporary.path()));
    if (!temporary.close_now())
        return last_windows_error("cannot close " + utf8_path(temporary.path()));
    // One rename, which either happens whole or not at all: the old file
    // stays as it was until the new one takes its name. A file that another
    // process holds open without letting it be replaced makes this fail,
    // and the save with it.
    DWORD move_flags = MOVEFILE_REPLACE_EXISTING;
    if (flush == FlushToDisk::Yes)
        move_flags |= MOVEFILE_WRITE_THROUGH;
    if (!MoveFileExW(temporary.path().c_str(), target.c_str(), move_flags))
        return last_windows_error("cannot replace " + utf8_path(target));
    temporary.mark_moved();
    return {};
}

}
