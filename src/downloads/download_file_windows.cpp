#include "downloads/download_file.h"

#include "downloads/download_name.h"
#include "platform/random_bytes.h"
#include "platform/windows_error.h"
#include "platform/windows_text.h"

#include <windows.h>

#include <array>
#include <cstdint>

namespace tallygrove::downloads {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t temporary_suffix[] = L".part";
// Names drawn before a folder full of them counts as a failure.
constexpr int temporary_attempts = 100;

Error system_error(char const* what, fs::path const& path, DWORD code)
{
    return make_error(std::string(what) + " " + utf8_path(path) + ": " + windows_error_text(code));
}

// Six letters and digits, as mkstemps draws them on Linux.
Result<std::wstring> random_letters()
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<std::uint8_t, 6> bytes {};
    if (auto filled = fill_random(bytes); !filled)
        return filled.error();
    std::wstring letters_drawn;
    for (auto byte : bytes)
        letters_drawn += static_cast<wchar_t>(letters[byte % (sizeof letters - 1)]);
    return letters_drawn;
}

enum class Placed { Yes, NameTaken };

// MoveFileExW without MOVEFILE_REPLACE_EXISTING never replaces a file, nor
// a folder; within one volume it is a rename.
Result<Placed> place_without_replacing(fs::path const& from, fs::path const& to)
{
    if (MoveFileExW(from.c_str(), to.c_str(), 0))
        return Placed::Yes;
    DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return Placed::NameTaken;
    return system_error("cannot rename the download to", to, code);
}

}

Result<fs::path> reserve_temporary_file(fs::path const& folder, std::string_view name)
{
    auto stem = wide_from_utf8(name);
    for (int attempt = 0; attempt < temporary_attempts; ++attempt) {
        auto drawn = random_letters();
        if (!drawn)
            return drawn.error();
        auto path = folder / (stem + L"." + drawn.value() + temporary_suffix);
        // A new file only: a name someone else holds is drawn again.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
        DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
            return system_error("cannot create a file in", folder, code);
    }
    return make_error("cannot create a file in " + utf8_path(folder) + ": every name drawn was taken");
}

Result<fs::path> move_into_place(fs::path const& temporary, fs::path const& folder, std::string_view name)
{
    for (unsigned attempt = 0; attempt < most_name_attempts; ++attempt) {
        auto target = folder / wide_from_utf8(numbered_name(name, attempt));
        auto placed = place_without_replacing(temporary, target);
        if (!placed)
            return placed.error();
        if (placed.value() == Placed::Yes)
            return target;
    }
    return make_error("every name for " + std::string(name) + " in " + utf8_path(folder) + " is taken");
}

Result<void> give_usual_mode(fs::path const&)
{
    // A file takes the access rules of its folder, the user's own download
    // folder: the temporary file was never more open than the final one.
    return {};
}

}
