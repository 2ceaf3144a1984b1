#include "platform/user_folders.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace tallygrove {
namespace {

// The known folder of the current user, asked with no flags and no token;
// nothing when Windows cannot give it.
std::optional<std::filesystem::path> known_folder(KNOWNFOLDERID const& id)
{
    PWSTR folder = nullptr;
    HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &folder);
    std::optional<std::filesystem::path> path;
    if (SUCCEEDED(result) && folder != nullptr && folder[0] != L'\0')
        path = std::filesystem::path(folder);
    // Freed whatever the result: the call may allocate even when it fails.
    CoTaskMemFree(folder);
    return path;
}

}

std::optional<std::filesystem::path> local_data_folder()
{
    return known_folder(FOLDERID_LocalAppData);
}

std::optional<std::filesystem::path> roaming_config_folder()
{
    return known_folder(FOLDERID_RoamingAppData);
}

std::optional<std::filesystem::path> download_folder()
{
    return known_folder(FOLDERID_Downloads);
}

}
