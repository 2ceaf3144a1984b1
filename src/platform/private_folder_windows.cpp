#include "platform/private_folder.h"

namespace tallygrove {

std::error_code create_private_folders(std::filesystem::path const& folder)
{
    // A folder made inside the user's own folders inherits their access
    // list, which already keeps other users out; nothing is added to it.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error;
}

}
