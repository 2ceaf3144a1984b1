// Reading the window-state file's bytes on Windows: whatever stands at the
// path, the reader gives the whole file or nothing, and never waits.

#include "platform/regular_file_read.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

using namespace tallygrove;
using namespace tallygrove::placement::testing;
namespace fs = std::filesystem;

TEST(RegularFileReadOnWindows, GivesSmallRegularFilesWholeAndNothingElse)
{
    TemporaryFolder folder;
    constexpr std::size_t cap = 4096;
    write_file(folder.path() / "small", "{\"main\":{}}");
    write_file(folder.path() / "empty", "");
    write_file(folder.path() / "at-the-cap", std::string(cap, 'a'));
    write_file(folder.path() / "over-the-cap", std::string(cap + 1, 'a'));
    fs::create_directories(folder.path() / "a-folder");
    struct Case {
        fs::path path;
        std::optional<std::string> bytes;
    };
    Case const cases[] = {
        { folder.path() / "small", "{\"main\":{}}" },
        { folder.path() / "empty", "" },
        { folder.path() / "at-the-cap", std::string(cap, 'a') },
        { folder.path() / "over-the-cap", std::nullopt },
        { folder.path() / "a-folder", std::nullopt },
        { folder.path() / "missing", std::nullopt },
        // A device is no disk file, and reading it might never end.
        { "NUL", std::nullopt },
        { "CONIN$", std::nullopt },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.path.string());
        EXPECT_EQ(read_regular_file(test.path, cap), test.bytes);
    }
}

TEST(RegularFileReadOnWindows, AFileThatAnotherProgramIsWritingIsStillRead)
{
    TemporaryFolder folder;
    auto path = folder.path() / "state.json";
    write_file(path, "{}");
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(read_regular_file(path, 100), "{}");
    CloseHandle(writer);
}

TEST(RegularFileReadOnWindows, AReadPipeIsNotWaitedOn)
{
    // A named pipe that nobody writes to, reached by its path.
    auto name = L"\\\\.\\pipe\\tallygrove-read-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0,
        nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    EXPECT_EQ(read_regular_file(fs::path(name), 100), std::nullopt);
    CloseHandle(server);
}
