#include "downloads/download_file.h"

#include "downloads/download_name.h"
#include "platform/file_mode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallygrove::downloads {
namespace {

namespace fs = std::filesystem;

constexpr char temporary_suffix[] = ".part";

Error system_error(char const* what, fs::path const& path, int code)
{
    return make_error(std::string(what) + " " + path.string() + ": " + std::strerror(code));
}

enum class Placed { Yes, NameTaken };

// Renames without ever replacing. Some file systems (network and FUSE ones)
// refuse the no-replace flag; a hard link does the same where they allow
// links, since link() never replaces either.
Result<Placed> place_without_replacing(fs::path const& from, fs::path const& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Placed::Yes;
    int code = errno;
    if (code == EEXIST)
        return Placed::NameTaken;
    if (code != EINVAL && code != ENOSYS)
        return system_error("cannot rename the download to", to, code);

    if (::link(from.c_str(), to.c_str()) != 0) {
        code = errno;
        if (code == EEXIST)
            return Placed::NameTaken;
        return system_error("cannot give the download the name", to, code);
    }
    // The download is in place; a temporary name that cannot go is only clutter.
    ::unlink(from.c_str());
    return Placed::Yes;
}

}

Result<fs::path> reserve_temporary_file(fs::path const& folder, std::string_view name)
{
    std::string pattern = (folder / name).string() + ".XXXXXX" + temporary_suffix;
    int descriptor = ::mkostemps(pattern.data(), static_cast<int>(sizeof temporary_suffix - 1), O_CLOEXEC);
    if (descriptor < 0)
        return system_error("cannot create a file in", folder, errno);
    ::close(descriptor);
    return fs::path(pattern);
}

Result<fs::path> move_into_place(fs::path const& temporary, fs::path const& folder, std::string_view name)
{
    for (unsigned attempt = 0; attempt < most_name_attempts; ++attempt) {
        auto target = folder / numbered_name(name, attempt);
        auto placed = place_without_replacing(temporary, target);
        if (!placed)
            return placed.error();
        if (placed.value() == Placed::Yes)
            return target;
    }
    return make_error("every name for " + std::string(name) + " in " + folder.string() + " is taken");
}

Result<void> give_usual_mode(fs::path const& file)
{
    if (::chmod(file.c_str(), usual_file_mode()) != 0)
        return system_error("cannot set the mode of", file, errno);
    return {};
}

}
