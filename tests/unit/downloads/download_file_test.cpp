// A download's file: its own temporary name while it fills, and a final
// name that never replaces anything already in the folder. The same cases
// on both systems; what only one of them has is in download_file_linux_test.cpp
// and download_file_windows_test.cpp.

#include "download_file_cases.h"

using namespace tallygrove;
using namespace tallygrove::downloads;
using namespace tallygrove::downloads::testing;
using namespace tallygrove::placement::testing;
namespace fs = std::filesystem;

TEST(DownloadFile, TemporaryFilesAreDistinctEmptyAndNamedForTheDownload)
{
    TemporaryFolder folder;
    auto first = reserve_temporary_file(folder.path(), "report.pdf");
    auto second = reserve_temporary_file(folder.path(), "report.pdf");
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(first.value(), second.value());
    for (auto const& path : { first.value(), second.value() }) {
        auto name = path.filename().string();
        EXPECT_TRUE(name.starts_with("report.pdf.")) << name;
        EXPECT_TRUE(name.ends_with(".part")) << name;
        EXPECT_EQ(fs::file_size(path), 0U);
    }
}

TEST(DownloadFile, TemporaryFileInAMissingFolderIsAnError)
{
    TemporaryFolder folder;
    auto temporary = reserve_temporary_file(folder.path() / "absent", "a.txt");
    ASSERT_FALSE(temporary.ok());
    EXPECT_NE(temporary.error().message.find("absent"), std::string::npos) << temporary.error().message;
}

// Files already in the folder, and where the next download of "report.pdf" must land.
struct PlacementCase {
    char const* what;
    std::vector<std::string> present;
    std::string expected;
};

class MoveIntoPlace : public ::testing::TestWithParam<PlacementCase> { };

TEST_P(MoveIntoPlace, TakesTheFirstFreeNameAndKeepsEveryOtherFile)
{
    TemporaryFolder folder;
    for (auto const& name : GetParam().present)
        write_file(folder.path() / name, "old " + name);
    auto temporary = finished_download(folder.path(), "report.pdf", "new bytes");

    auto placed = move_into_place(temporary, folder.path(), "report.pdf");

    ASSERT_TRUE(placed.ok()) << placed.error().message;
    EXPECT_EQ(placed.value(), folder.path() / GetParam().expected);
    EXPECT_EQ(read_file(placed.value()), "new bytes");
    EXPECT_FALSE(fs::exists(temporary));
    for (auto const& name : GetParam().present)
        EXPECT_EQ(read_file(folder.path() / name), "old " + name) << name;
    auto expected_names = std::set<std::string>(GetParam().present.begin(), GetParam().present.end());
    expected_names.insert(GetParam().expected);
    EXPECT_EQ(names_in(folder.path()), expected_names);
}

INSTANTIATE_TEST_SUITE_P(Folders, MoveIntoPlace,
    ::testing::Values(
        PlacementCase { "empty", {}, "report.pdf" },
        PlacementCase { "name taken", { "report.pdf" }, "report (1).pdf" },
        PlacementCase { "two taken", { "report.pdf", "report (1).pdf" }, "report (2).pdf" },
        PlacementCase { "gap", { "report.pdf", "report (2).pdf" }, "report (1).pdf" },
        PlacementCase { "other names", { "report.txt", "report" }, "report.pdf" }),
    [](auto const& info) {
        std::string name;
        for (char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(DownloadFile, ANameTakenByAFolderIsSkippedToo)
{
    TemporaryFolder folder;
    fs::create_directory(folder.path() / "report.pdf");
    auto temporary = finished_download(folder.path(), "report.pdf", "new bytes");

    auto placed = move_into_place(temporary, folder.path(), "report.pdf");

    ASSERT_TRUE(placed.ok()) << placed.error().message;
    EXPECT_EQ(placed.value().filename(), "report (1).pdf");
    EXPECT_TRUE(fs::is_directory(folder.path() / "report.pdf"));
}

TEST(DownloadFile, FailureLeavesTheTemporaryFileForTheCaller)
{
    TemporaryFolder folder;
    auto temporary = finished_download(folder.path(), "report.pdf", "bytes");
    auto placed = move_into_place(temporary, folder.path() / "absent", "report.pdf");
    ASSERT_FALSE(placed.ok());
    EXPECT_TRUE(fs::exists(temporary));
}
