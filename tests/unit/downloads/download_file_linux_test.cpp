// What only Linux has of a download's file: the temporary file is private
// while it fills, a finished one gets the user's usual mode, and a link
// that takes a name is never written through.

#include "download_file_cases.h"
#include "file_mode_of.h"

#include <sys/stat.h>

using namespace tallygrove;
using namespace tallygrove::downloads;
using namespace tallygrove::downloads::testing;
using namespace tallygrove::placement::testing;
namespace fs = std::filesystem;

TEST(DownloadFile, TemporaryFilesArePrivate)
{
    TemporaryFolder folder;
    auto temporary = reserve_temporary_file(folder.path(), "report.pdf");
    ASSERT_TRUE(temporary.ok());
    EXPECT_EQ(mode_of(temporary.value()), 0600U);
}

TEST(DownloadFile, ANameTakenByAFolderOrALinkIsSkippedToo)
{
    TemporaryFolder folder;
    fs::create_directory(folder.path() / "report.pdf");
    fs::create_symlink(folder.path() / "elsewhere.pdf", folder.path() / "report (1).pdf");
    auto temporary = finished_download(folder.path(), "report.pdf", "new bytes");

    auto placed = move_into_place(temporary, folder.path(), "report.pdf");

    ASSERT_TRUE(placed.ok()) << placed.error().message;
    EXPECT_EQ(placed.value().filename(), "report (2).pdf");
    // The dangling link still dangles: nothing was written through it.
    EXPECT_FALSE(fs::exists(folder.path() / "elsewhere.pdf"));
}

TEST(DownloadFile, AFinishedFileGetsTheUsualMode)
{
    TemporaryFolder folder;
    auto temporary = finished_download(folder.path(), "report.pdf", "bytes");
    auto placed = move_into_place(temporary, folder.path(), "report.pdf");
    ASSERT_TRUE(placed.ok());
    mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(give_usual_mode(placed.value()).ok());
    EXPECT_EQ(mode_of(placed.value()), 0666 & ~mask);
}
