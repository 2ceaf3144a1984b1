// The per-user folders come from the known-folder calls: compared here with
// what Windows tells every program through its environment.

#include "platform/user_folders.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace tallygrove;

namespace {

std::filesystem::path from_environment(wchar_t const* name)
{
    wchar_t const* value = _wgetenv(name);
    return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

}

TEST(UserFoldersOnWindows, AreTheUsersKnownFolders)
{
    struct Case {
        char const* what;
        std::optional<std::filesystem::path> folder;
        wchar_t const* variable;
    };
    Case const cases[] = {
        { "roaming", roaming_config_folder(), L"APPDATA" },
        { "local", local_data_folder(), L"LOCALAPPDATA" },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.what);
        ASSERT_TRUE(test.folder.has_value());
        EXPECT_TRUE(test.folder->is_absolute()) << test.folder->string();
        EXPECT_TRUE(std::filesystem::is_directory(*test.folder)) << test.folder->string();
        auto expected = from_environment(test.variable);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(std::filesystem::equivalent(*test.folder, expected)) << test.folder->string();
    }
    EXPECT_NE(roaming_config_folder(), local_data_folder());
}

TEST(UserFoldersOnWindows, TheDownloadFolderIsAnAbsolutePath)
{
    auto folder = download_folder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->is_absolute()) << folder->string();
}
