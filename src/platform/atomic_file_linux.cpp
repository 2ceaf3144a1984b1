/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target. The path
 * is first followed through symbolic links, because a rename onto a link would replace the link
 * itself. The temporary file then gets its mode, its bytes and, if asked for, a flush to disk, and
 * is closed before the rename. Until the rename succeeds an owning object removes it on every
 * return, so a failed step leaves the target as it was.
 */
#include "platform/atomic_file.h"

#include "platform/file_mode.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tallygrove {
namespace {

namespace fs = std::filesystem;

Error system_error(std::string const& what, fs::path const& path, int code)
{
    return make_error(what + " " + path.string() + ": " + std::strerror(code));
}

// For the call that just failed. The parameters need no allocation, so
// errno is still the failed call's when it is read.
Error last_system_error(char const* what, char const* path)
{
    int code = errno;
    return system_error(what, path, code);
}

// Follows a chain of symbolic links to the path that is really written.
Result<fs::path> final_target(fs::path path)
{
    // The limit ends a cycle of links, which would otherwise be followed forever; 40 is also where
    // the Linux kernel gives up.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code failure;
        // A path that does not exist is no link either, so a dangling link yields its missing
        // target, and the file is created there.
        if (!fs::is_symlink(path, failure))
            return path;
        fs::path next = fs::read_symlink(path, failure);
        if (failure)
            return system_error("cannot read the link", path, failure.value());
        // A relative link counts from the folder that holds it: /a/b/c pointing to ../d gives
        // /a/b/../d.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return system_error("cannot follow", path, ELOOP);
}

// Owns the temporary file until it has been renamed into place.
class TemporaryFile {
public:
    TemporaryFile(fs::path pattern)
        : m_path(pattern.string())
    {
        // mkostemp writes the chosen name over the X's in m_path, so the string must be owned and
        // writable, and path() gives the real name only afterwards.
        m_descriptor = ::mkostemp(m_path.data(), O_CLOEXEC);
        m_created = m_descriptor >= 0;
    }
    ~TemporaryFile()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        // Uses m_created rather than the descriptor, which is -1 again after close_now() while the
        // file still has to be removed.
        if (m_created && !m_renamed)
            ::unlink(m_path.c_str());
    }
    TemporaryFile(TemporaryFile const&) = delete;
    TemporaryFile& operator=(TemporaryFile const&) = delete;

    bool created() const { return m_created; }
    int descriptor() const { return m_descriptor; }
    char const* path() const { return m_path.c_str(); }

    int close_now()
    {
        int result = ::close(m_descriptor);
        // Cleared even when close fails: Linux has released the number by then, and closing it
        // again could hit a file another thread has just opened.
        m_descriptor = -1;
        return result;
    }
    void mark_renamed() { m_renamed = true; }

private:
    std::string m_path;
    int m_descriptor { -1 };
    bool m_created { false };
    bool m_renamed { false };
};

Result<void> write_all(int descriptor, std::string_view bytes, fs::path const& path)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return last_system_error("cannot write", path.c_str());
        }
        // A write may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Result<void> flush_folder(fs::path const& folder)
{
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return last_system_error("cannot open the folder", folder.c_str());
    int result = ::fsync(descriptor);
    // Saved now, because close may overwrite errno.
    int code = errno;
    ::close(descriptor);
    if (result != 0)
        return system_error("cannot flush the folder", folder, code);
    return {};
}

}

Result<void> replace_file_atomically(fs::path const& path, std::string_view bytes, FlushToDisk flush)
{
    auto target = final_target(path);
    if (!target)
        return target.error();
    fs::path folder = target.value().parent_path();
    if (folder.empty())
        folder = ".";

    struct stat existing {};
    bool exists = ::stat(target.value().c_str(), &existing) == 0;

    // Placed in the target's own folder because rename cannot cross file systems.
    TemporaryFile temporary(folder / (target.value().filename().string() + ".XXXXXX"));
    if (!temporary.created())
        return last_system_error("cannot create a file in", folder.c_str());
    // mkostemp creates the file with mode 0600, and fchmod ignores the umask, so the mode set here
    // must be the final one. With a umask of 022 a new file gets 0644.
    mode_t mode = exists ? (existing.st_mode & 07777) : usual_file_mode();
    if (::fchmod(temporary.descriptor(), mode) != 0)
        return last_system_error("cannot set the mode of", temporary.path());
    if (auto written = write_all(temporary.descriptor(), bytes, temporary.path()); !written)
        return written.error();
    // Must come before the rename; otherwise a crash could leave the new name on disk without its
    // contents.
    if (flush == FlushToDisk::Yes && ::fsync(temporary.descriptor()) != 0)
        return last_system_error("cannot flush", temporary.path());
    if (temporary.close_now() != 0)
        return last_system_error("cannot close", temporary.path());
    if (::rename(temporary.path(), target.value().c_str()) != 0)
        return last_system_error("cannot replace", target.value().c_str());
    temporary.mark_renamed();
    if (flush == FlushToDisk::Yes)
        return flush_folder(folder);
    return {};
}

}
