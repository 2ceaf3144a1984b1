#include "shell/download_news.h"

#include "shell/translation.h"

namespace tallygrove::shell {

std::string download_message(DownloadStage stage, std::string_view name, std::string_view folder_name)
{
    switch (stage) {
    case DownloadStage::Running:
        /* TRANSLATORS: %1$s is the name of a file being downloaded. */
        return fill_in(tr("Downloading \u201c%1$s\u201d\u2026"), name);
    case DownloadStage::Finished:
        /* TRANSLATORS: %1$s is a file name, %2$s the name of the folder it was saved in. */
        return fill_in(tr("\u201c%1$s\u201d was saved in %2$s."), name, folder_name);
    case DownloadStage::Failed:
        /* TRANSLATORS: %1$s is the name of a file whose download failed. */
        return fill_in(tr("\u201c%1$s\u201d could not be downloaded."), name);
    }
    return std::string(name);
}

}
