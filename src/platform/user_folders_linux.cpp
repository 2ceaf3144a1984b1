#include "platform/user_folders.h"

#include <glib.h>

namespace tallygrove {
namespace {

std::optional<std::filesystem::path> absolute_or_empty(char const* folder)
{
    if (folder == nullptr || folder[0] != '/')
        return std::nullopt;
    return std::filesystem::path(folder);
}

}

std::optional<std::filesystem::path> local_data_folder()
{
    return absolute_or_empty(g_get_user_data_dir());
}

std::optional<std::filesystem::path> roaming_config_folder()
{
    return absolute_or_empty(g_get_user_config_dir());
}

std::optional<std::filesystem::path> download_folder()
{
    if (auto named = absolute_or_empty(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)))
        return named;
    // Without a user-dirs.dirs entry GLib has no answer; the folder that
    // desktops create by that name is where a user looks first.
    if (auto home = absolute_or_empty(g_get_home_dir()))
        return *home / "Downloads";
    return std::nullopt;
}

}
