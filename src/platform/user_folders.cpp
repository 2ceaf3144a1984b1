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

}
