#include "platform/regular_file_handle.h"

#include <windows.h>

#include <algorithm>

namespace tallygrove {
namespace {

HANDLE handle_of(std::intptr_t file)
{
    return reinterpret_cast<HANDLE>(file);
}

// A disk file, and not a folder. Pipes, consoles and devices are not disk
// files, and reading one might never end.
bool is_regular_file(HANDLE file)
{
    if (GetFileType(file) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION information {};
    return GetFileInformationByHandle(file, &information) != 0
        && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}

RegularFileHandle::RegularFileHandle(std::filesystem::path const& path)
    // Others may go on writing, renaming or deleting the file meanwhile: a
    // read must never stop a save. FILE_FLAG_BACKUP_SEMANTICS lets a folder
    // open too, so that it is seen for what it is.
    : m_file(reinterpret_cast<std::intptr_t>(CreateFileW(path.c_str(), GENERIC_READ,
          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr)))
{
    if (is_open() && !is_regular_file(handle_of(m_file))) {
        CloseHandle(handle_of(m_file));
        m_file = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    }
}

RegularFileHandle::~RegularFileHandle()
{
    if (is_open())
        CloseHandle(handle_of(m_file));
}

bool RegularFileHandle::is_open() const
{
    return handle_of(m_file) != INVALID_HANDLE_VALUE;
}

std::optional<std::uint64_t> RegularFileHandle::size() const
{
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(handle_of(m_file), &size) || size.QuadPart < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<std::size_t> RegularFileHandle::read_some(char* buffer, std::size_t count)
{
    DWORD got = 0;
    auto part = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!ReadFile(handle_of(m_file), buffer, part, &got, nullptr))
        return std::nullopt;
    return got;
}

}
