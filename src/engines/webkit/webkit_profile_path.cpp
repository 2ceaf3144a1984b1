#include "engines/webkit/webkit_profile_path.h"

#include <system_error>

namespace tallygrove::shell {

Result<void> check_profile_path_usable(std::filesystem::path const& folder)
{
    std::error_code error;
    auto status = std::filesystem::status(folder, error);
    if (error || std::filesystem::is_directory(status))
        return {};
    return make_error("the profile folder " + folder.string()
        + " is not a folder, and the engine's sandbox cannot use it");
}

}
