// Whole-file saves on Windows: a new file appears whole under its name or
// not at all, and a save that fails leaves the old file and nothing else.

#include "platform/atomic_file.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

using namespace tallygrove;
using namespace tallygrove::placement::testing;
namespace fs = std::filesystem;

namespace {

// Another program's handle on the file, with the sharing it allows others.
class HeldOpen {
public:
    HeldOpen(fs::path const& path, DWORD sharing)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
              nullptr))
    {
    }
    ~HeldOpen()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    HeldOpen(HeldOpen const&) = delete;
    HeldOpen& operator=(HeldOpen const&) = delete;

    bool holds() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

}

TEST(AtomicFileOnWindows, CreatesAndReplacesAFileAndLeavesNothingElse)
{
    TemporaryFolder folder;
    auto path = folder.path() / ".window-state.json";
    for (auto flush : { FlushToDisk::Yes, FlushToDisk::No }) {
        for (std::string const& bytes : { std::string("{\"main\":1}"), std::string(), std::string(300000, 'x') }) {
            SCOPED_TRACE(bytes.size());
            auto saved = replace_file_atomically(path, bytes, flush);
            ASSERT_TRUE(saved.ok()) << saved.error().message;
            EXPECT_EQ(read_file(path), bytes);
            EXPECT_EQ(names_in(folder.path()), std::set<std::string> { ".window-state.json" });
        }
    }
}

TEST(AtomicFileOnWindows, AFileHeldOpenByAnotherProgramIsAFailedSave)
{
    TemporaryFolder folder;
    auto path = folder.path() / ".window-state.json";
    write_file(path, "old");
    // Sharing that lets others read and write but not delete or rename the
    // file, as editors and virus scanners hold it, and sharing that lets
    // nobody else in at all.
    for (DWORD sharing : { DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE), DWORD(0) }) {
        SCOPED_TRACE(sharing);
        HeldOpen holder(path, sharing);
        ASSERT_TRUE(holder.holds());
        auto saved = replace_file_atomically(path, "new");
        ASSERT_FALSE(saved.ok());
        EXPECT_NE(saved.error().message.find("cannot replace"), std::string::npos) << saved.error().message;
        EXPECT_NE(saved.error().message.find("os error"), std::string::npos) << saved.error().message;
    }
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(names_in(folder.path()), std::set<std::string> { ".window-state.json" });
    // Once let go of, the file is saved as usual.
    ASSERT_TRUE(replace_file_atomically(path, "new").ok());
    EXPECT_EQ(read_file(path), "new");
}

TEST(AtomicFileOnWindows, AFolderInTheWayIsAFailedSaveThatLeavesIt)
{
    TemporaryFolder folder;
    auto path = folder.path() / ".window-state.json";
    fs::create_directories(path / "inside");
    auto saved = replace_file_atomically(path, "new");
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(fs::is_directory(path / "inside"));
    EXPECT_EQ(names_in(folder.path()), std::set<std::string> { ".window-state.json" });
}

TEST(AtomicFileOnWindows, AMissingFolderIsAnErrorWithTheSystemsText)
{
    TemporaryFolder folder;
    auto saved = replace_file_atomically(folder.path() / "missing" / ".window-state.json", "new");
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().message.find("cannot create a file in"), std::string::npos) << saved.error().message;
    EXPECT_NE(saved.error().message.find("os error 3)"), std::string::npos) << saved.error().message;
    EXPECT_FALSE(fs::exists(folder.path() / "missing"));
}
