#pragma once

// What a download bar says of a download, in the same words on every
// platform: each toolkit's bar shows this line, then its "Open" and "Show in
// Folder" for a saved file, then its ×.

#include <string>
#include <string_view>

namespace tallygrove::shell {

enum class DownloadStage {
    Running,
    Finished,
    Failed,
};

// The bar's line for the download of `name` (the name the user will find
// the file under, or would have), saved in the folder named `folder_name`.
// UTF-8 throughout.
std::string download_message(DownloadStage stage, std::string_view name, std::string_view folder_name);

}
