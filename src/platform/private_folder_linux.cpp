#include "platform/private_folder.h"

#include <cerrno>
#include <sys/stat.h>
#include <vector>

namespace tallygrove {
namespace {

bool is_folder(std::filesystem::path const& path)
{
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

}

std::error_code create_private_folders(std::filesystem::path const& folder)
{
    // The folders to make, from the outermost missing one inwards.
    std::vector<std::filesystem::path> missing;
    for (auto path = folder.lexically_normal(); !path.empty(); path = path.parent_path()) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, error)) || path == path.parent_path())
            break;
        missing.push_back(path);
    }
    for (auto step = missing.rbegin(); step != missing.rend(); ++step) {
        if (mkdir(step->c_str(), 0700) != 0) {
            // Another process may have made it in the meantime: then it is
            // theirs, mode and all.
            if (errno == EEXIST && is_folder(*step))
                continue;
            return { errno, std::generic_category() };
        }
        // mkdir's mode passes through the umask; ours must not.
        if (chmod(step->c_str(), 0700) != 0)
            return { errno, std::generic_category() };
    }
    if (!is_folder(folder))
        return std::make_error_code(std::errc::not_a_directory);
    return {};
}

}
