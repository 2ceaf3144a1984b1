#pragma once

// The bar that tells the user what became of a download: its name, and for
// a finished one a way to its folder. It works on any desktop, with or
// without a notification service.

#include "shell/download_news.h"
#include "engines/webkit/webkit_view_bars.h"

#include <filesystem>
#include <string>

namespace tallygrove::shell {

struct DownloadNews {
    DownloadStage stage { DownloadStage::Running };
    // The name the user will find the file under (or would have).
    std::string name;
    std::filesystem::path folder;
};

// Shows `news` in the downloads slot of `bars`, in place of earlier news.
void show_download_bar(ViewBars& bars, DownloadNews const& news);

}
