#include "engines/webkit/webkit_downloads.h"

#include "downloads/download_file.h"
#include "downloads/download_name.h"
#include "platform/fatal_exit.h"
#include "platform/user_folders.h"
#include "glib/glib_callback_guard.h"
#include "engines/webkit/webkit_download_bar.h"

#include <unistd.h>

namespace tallygrove::shell {
namespace {

namespace fs = std::filesystem;

// What WebKitGTK (2.50) adds to a download's destination for the file it
// fills; it renames that file to the destination when the download is done.
constexpr char engine_partial_suffix[] = ".wkdownload";

// The user's download folder, created when it is missing; the home folder
// when even that fails, so that a download is never lost for want of a
// folder.
std::optional<fs::path> usable_download_folder()
{
    auto folder = download_folder();
    if (!folder)
        return std::nullopt;
    std::error_code error;
    fs::create_directories(*folder, error);
    if (!error)
        return folder;
    report_failure("cannot create the download folder " + folder->string(), error.message());
    char const* home = g_get_home_dir();
    if (home != nullptr && home[0] == '/')
        return fs::path(home);
    return std::nullopt;
}

}

WebKitDownloads::WebKitDownloads(WebKitWebView* view, ViewBars& bars)
    : m_view(view)
    , m_context(webkit_web_view_get_context(view))
    , m_bars(bars)
{
    m_policy_handler = g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    m_started_handler = g_signal_connect(m_context, "download-started", G_CALLBACK(on_download_started), this);
}

WebKitDownloads::~WebKitDownloads()
{
    if (g_signal_handler_is_connected(m_view, m_policy_handler))
        g_signal_handler_disconnect(m_view, m_policy_handler);
    g_signal_handler_disconnect(m_context, m_started_handler);
    for (auto& entry : m_downloads) {
        // Nothing of ours may run for it any more: the loop has stopped.
        disconnect(*entry);
        webkit_download_cancel(entry->download.get());
        remove_temporary(*entry);
    }
}

gboolean WebKitDownloads::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
    WebKitPolicyDecisionType type, gpointer)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_mime_type_supported(response))
        return FALSE;
    // Left to the engine, this would end as an error that no one sees.
    webkit_policy_decision_download(decision);
    return TRUE;
}

void WebKitDownloads::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data)
{
    guard_callback("taking on a download", [&] {
        auto& self = *static_cast<WebKitDownloads*>(data);
        // The context serves every view of the profile; each takes its own.
        if (webkit_download_get_web_view(download) == self.m_view)
            self.track(download);
    });
}

void WebKitDownloads::track(WebKitDownload* download)
{
    auto entry = std::make_unique<Download>();
    entry->owner = this;
    entry->download = retain(download);
    auto* raw = entry.get();
    entry->handlers = {
        g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), raw),
        g_signal_connect(download, "failed", G_CALLBACK(on_failed), raw),
        g_signal_connect(download, "finished", G_CALLBACK(on_finished), raw),
    };
    m_downloads.push_back(std::move(entry));
}

gboolean WebKitDownloads::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data)
{
    bool chosen = false;
    guard_callback("choosing where a download goes", [&] {
        auto& entry = *static_cast<Download*>(data);
        chosen = entry.owner->choose_destination(entry, suggested);
    });
    if (!chosen)
        webkit_download_cancel(download);
    return TRUE;
}

bool WebKitDownloads::choose_destination(Download& entry, char const* suggested)
{
    // The engine suggests the server's name for it, or the address's last
    // part; a data: address has neither, and gets a name of ours.
    entry.name = downloads::safe_download_name(suggested != nullptr ? suggested : "");
    auto folder = usable_download_folder();
    if (!folder) {
        report_failure("cannot save the download " + entry.name, "no download folder is known");
        show_download_bar(m_bars, { DownloadStage::Failed, entry.name, {} });
        return false;
    }
    entry.folder = *folder;
    auto temporary = downloads::reserve_temporary_file(entry.folder, entry.name);
    if (!temporary) {
        report_failure("cannot save the download " + entry.name, temporary.error().message);
        show_download_bar(m_bars, { DownloadStage::Failed, entry.name, entry.folder });
        return false;
    }
    entry.temporary = std::move(temporary).value();
    GCharHandle uri(g_filename_to_uri(entry.temporary.c_str(), nullptr, nullptr));
    // The temporary file is ours, made empty a moment ago: the engine fills it.
    webkit_download_set_allow_overwrite(entry.download.get(), TRUE);
    webkit_download_set_destination(entry.download.get(), uri.get());
    show_download_bar(m_bars, { DownloadStage::Running, entry.name, entry.folder });
    return true;
}

void WebKitDownloads::on_failed(WebKitDownload*, GError* error, gpointer data)
{
    guard_callback("ending a failed download", [&] {
        auto& entry = *static_cast<Download*>(data);
        entry.failed = true;
        remove_temporary(entry);
        if (entry.name.empty())
            return;
        report_failure("the download of " + entry.name + " failed", error != nullptr ? error->message : "");
        show_download_bar(entry.owner->m_bars, { DownloadStage::Failed, entry.name, entry.folder });
    });
}

// Comes after "failed" too, and last of all for every download.
void WebKitDownloads::on_finished(WebKitDownload*, gpointer data)
{
    guard_callback("finishing a download", [&] {
        auto& entry = *static_cast<Download*>(data);
        auto& self = *entry.owner;
        if (!entry.failed && !entry.temporary.empty())
            self.finish(entry);
        self.forget(entry);
    });
}

void WebKitDownloads::finish(Download& entry)
{
    auto placed = downloads::move_into_place(entry.temporary, entry.folder, entry.name);
    if (!placed) {
        report_failure("cannot give the download its name", placed.error().message);
        remove_temporary(entry);
        show_download_bar(m_bars, { DownloadStage::Failed, entry.name, entry.folder });
        return;
    }
    auto final_path = std::move(placed).value();
    if (auto mode = downloads::give_usual_mode(final_path); !mode)
        report_failure("cannot make the download readable as usual", mode.error().message);
    show_download_bar(m_bars, { DownloadStage::Finished, final_path.filename().string(), entry.folder });
}

void WebKitDownloads::forget(Download& entry)
{
    disconnect(entry);
    m_downloads.remove_if([&](auto const& held) { return held.get() == &entry; });
}

void WebKitDownloads::remove_temporary(Download& entry)
{
    if (entry.temporary.empty())
        return;
    ::unlink(entry.temporary.c_str());
    // The engine fills a file of its own beside the destination and renames
    // it to the destination when it is done; at exit no one else removes it.
    auto engines_own = entry.temporary;
    engines_own += engine_partial_suffix;
    ::unlink(engines_own.c_str());
    entry.temporary.clear();
}

void WebKitDownloads::disconnect(Download& entry)
{
    for (auto handler : entry.handlers) {
        if (g_signal_handler_is_connected(entry.download.get(), handler))
            g_signal_handler_disconnect(entry.download.get(), handler);
    }
    entry.handlers.clear();
}

}
