// What only Windows has of a download's file: names are UTF-8 in the
// program and UTF-16 on disk, and a name taken in another case is taken.

#include "download_file_cases.h"

using namespace tallygrove;
using namespace tallygrove::downloads;
using namespace tallygrove::downloads::testing;
using namespace tallygrove::placement::testing;
namespace fs = std::filesystem;

TEST(DownloadFile, NamesReachTheDiskAsTheUserReadsThem)
{
    TemporaryFolder folder;
    std::string const name = "Bericht \u00fcber M\u00e4rz.csv";
    write_file(folder.path() / L"Bericht \u00fcber M\u00e4rz.csv", "the user's own");
    auto temporary = finished_download(folder.path(), name, "new bytes");
    EXPECT_TRUE(temporary.filename().wstring().starts_with(L"Bericht \u00fcber M\u00e4rz.csv."));

    auto placed = move_into_place(temporary, folder.path(), name);

    ASSERT_TRUE(placed.ok()) << placed.error().message;
    EXPECT_EQ(placed.value().filename().wstring(), L"Bericht \u00fcber M\u00e4rz (1).csv");
    EXPECT_EQ(read_file(placed.value()), "new bytes");
    EXPECT_EQ(read_file(folder.path() / L"Bericht \u00fcber M\u00e4rz.csv"), "the user's own");
}

TEST(DownloadFile, ANameTakenInAnotherCaseIsTaken)
{
    TemporaryFolder folder;
    write_file(folder.path() / "REPORT.PDF", "the user's own");
    auto temporary = finished_download(folder.path(), "report.pdf", "new bytes");

    auto placed = move_into_place(temporary, folder.path(), "report.pdf");

    ASSERT_TRUE(placed.ok()) << placed.error().message;
    EXPECT_EQ(placed.value().filename(), "report (1).pdf");
    EXPECT_EQ(read_file(folder.path() / "REPORT.PDF"), "the user's own");
}
