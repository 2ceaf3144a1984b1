// The line a download bar shows, the same on both platforms' bars.

#include "shell/download_news.h"

#include <gtest/gtest.h>

using namespace tallygrove::shell;

namespace {

struct NewsCase {
    char const* what;
    DownloadStage stage;
    std::string name;
    std::string expected;
};

class DownloadMessage : public ::testing::TestWithParam<NewsCase> { };

TEST_P(DownloadMessage, SaysWhatBecameOfTheDownload)
{
    EXPECT_EQ(download_message(GetParam().stage, GetParam().name, "Downloads"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Stages, DownloadMessage,
    ::testing::Values(
        NewsCase { "running", DownloadStage::Running, "report.csv", "Downloading \u201creport.csv\u201d\u2026" },
        NewsCase { "finished", DownloadStage::Finished, "report (1).csv",
            "\u201creport (1).csv\u201d was saved in Downloads." },
        NewsCase { "failed", DownloadStage::Failed, "cut.bin", "\u201ccut.bin\u201d could not be downloaded." },
        // A name is text, never a pattern of its own.
        NewsCase { "a name with a pattern in it", DownloadStage::Finished, "100%s %1$s.txt",
            "\u201c100%s %1$s.txt\u201d was saved in Downloads." }),
    [](auto const& info) {
        std::string name;
        for (char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}
