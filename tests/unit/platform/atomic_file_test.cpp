// Whole-file replacement: old or new bytes, never a mix, and nothing left
// behind by a failure.

#include "platform/atomic_file.h"
#include "file_mode_of.h"
#include "temporary_folder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tallygrove;
using namespace tallygrove::placement::testing;
namespace fs = std::filesystem;

namespace {

// Files above `bytes` cannot be written while this lives: a real write
// failure part way through, that even root meets.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default the signal sent for crossing the limit ends the process. With it ignored, the
        // write fails with an error that the code under test can report.
        m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Starting from the old values leaves the hard limit alone. Only the soft limit drops, and
        // an unprivileged process may raise that again up to the hard one.
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        // The handler comes back only after the limit is lifted, so no write in between can meet
        // the limit with the signal active.
        std::signal(SIGXFSZ, m_old_handler);
    }

private:
    rlimit m_old {};
    void (*m_old_handler)(int);
};

}

TEST(AtomicFile, CreatesANewFileWithTheUsualModeAndLeavesNothingElse)
{
    TemporaryFolder folder;
    auto path = folder.path() / ".window-state.json";
    ASSERT_TRUE(replace_file_atomically(path, "{}").ok());
    EXPECT_EQ(read_file(path), "{}");
    EXPECT_EQ(names_in(folder.path()), std::set<std::string> { ".window-state.json" });
    // umask() can be read only by setting it, so a value is put in and the old one restored at
    // once. With a mask of 022 the expected mode is 0666 & ~022 = 0644.
    mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(mode_of(path), 0666 & ~mask);
}

TEST(AtomicFile, ReplacesAnOldFileAndKeepsItsMode)
{
    TemporaryFolder folder;
    auto path = folder.path() / ".window-state.json";
    // Longer than the new content, so a file overwritten in place without truncation would show a
    // leftover tail.
    write_file(path, "old bytes, longer than the new ones");
    ::chmod(path.c_str(), 0640);
    // The second pass replaces the file left by the first, so the mode has to survive two
    // replacements in a row.
    for (auto flush : { FlushToDisk::Yes, FlushToDisk::No }) {
        ASSERT_TRUE(replace_file_atomically(path, "{}", flush).ok());
        EXPECT_EQ(read_file(path), "{}");
        EXPECT_EQ(mode_of(path), 0640u);
        EXPECT_EQ(names_in(folder.path()).size(), 1u);
    }
}

TEST(AtomicFile, ReplacesTheTargetOfASymbolicLinkAndKeepsTheLink)
{
    TemporaryFolder folder;
    fs::create_directories(folder.path() / "real");
    fs::create_directories(folder.path() / "config");
    auto target = folder.path() / "real" / "state.json";
    write_file(target, "old");
    // A relative target is resolved from the folder that holds the link, not from the working
    // directory: config/../real/state.json.
    struct LinkCase {
        char const* name;
        fs::path points_to;
    } const links[] = {
        { "absolute", target },
        { "relative", fs::path("..") / "real" / "state.json" },
    };
    for (auto const& link_case : links) {
        SCOPED_TRACE(link_case.name);
        auto link = folder.path() / "config" / ".window-state.json";
        // Removes the link itself and not its target. On the first pass there is nothing to
        // remove, which is no error.
        fs::remove(link);
        fs::create_symlink(link_case.points_to, link);
        // The case name doubles as the content, so the second pass cannot succeed on bytes left by
        // the first.
        ASSERT_TRUE(replace_file_atomically(link, link_case.name).ok());
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), link_case.points_to);
        EXPECT_EQ(read_file(target), link_case.name);
        EXPECT_EQ(names_in(folder.path() / "real"), std::set<std::string> { "state.json" });
        EXPECT_EQ(names_in(folder.path() / "config"), std::set<std::string> { ".window-state.json" });
    }
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile)
{
    TemporaryFolder folder;
    auto path = folder.path() / ".window-state.json";
    write_file(path, "old");
    Result<void> replaced;
    {
        // The limit covers the whole process, so the inner block lifts it before the assertions
        // read files or print. The 4096 bytes cannot fit under 16, so the write breaks off part
        // way.
        FileSizeLimit limit(16);
        replaced = replace_file_atomically(path, std::string(4096, 'n'));
    }
    ASSERT_FALSE(replaced.ok());
    EXPECT_NE(replaced.error().message.find("File too large"), std::string::npos) << replaced.error().message;
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(names_in(folder.path()), std::set<std::string> { ".window-state.json" });
}

TEST(AtomicFile, AFailedRenameLeavesWhatWasThereAndNoTemporaryFile)
{
    TemporaryFolder folder;
    auto path = folder.path() / ".window-state.json";
    // A folder with something in it stands at the target path, and a file cannot be renamed over
    // that. The new bytes can still be written first, so the failure comes at the last step.
    fs::create_directories(path / "inside");
    auto replaced = replace_file_atomically(path, "{}");
    ASSERT_FALSE(replaced.ok());
    EXPECT_NE(replaced.error().message.find("cannot replace"), std::string::npos) << replaced.error().message;
    EXPECT_TRUE(fs::is_directory(path / "inside"));
    EXPECT_EQ(names_in(folder.path()), std::set<std::string> { ".window-state.json" });
}

TEST(AtomicFile, AMissingFolderIsAnErrorWithTheSystemsText)
{
    TemporaryFolder folder;
    auto replaced = replace_file_atomically(folder.path() / "absent" / "file.json", "{}");
    ASSERT_FALSE(replaced.ok());
    EXPECT_NE(replaced.error().message.find("No such file or directory"), std::string::npos) << replaced.error().message;
    // The missing parent is reported, not created on the way.
    EXPECT_TRUE(names_in(folder.path()).empty());
}
