#pragma once

// A view's downloads. A response the engine cannot show becomes a download
// instead of an error the page never hears of; every other decision is left
// to the engine. Each download fills a temporary file in the user's
// download folder and gets its final name when it has finished, never over
// a file that is already there; the user is told in a bar of ours.
//
// The downloads end with the view. The shell releases the view after its
// loop has stopped, when no engine signal will come any more: what is still
// running then is cancelled, and its temporary file removed, right there.

#include "glib/glib_handles.h"
#include "engines/webkit/webkit_view_bars.h"

#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace tallygrove::shell {

class WebKitDownloads {
public:
    // The view and the bars must outlive this.
    WebKitDownloads(WebKitWebView* view, ViewBars& bars);
    ~WebKitDownloads();
    WebKitDownloads(WebKitDownloads const&) = delete;
    WebKitDownloads& operator=(WebKitDownloads const&) = delete;

private:
    struct Download {
        WebKitDownloads* owner { nullptr };
        GObjectHandle<WebKitDownload> download;
        std::vector<gulong> handlers;
        // Set once the engine has been given somewhere to write.
        std::string name;
        std::filesystem::path folder;
        std::filesystem::path temporary;
        bool failed { false };
    };

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
        WebKitPolicyDecisionType type, gpointer self);
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload*, gchar* suggested, gpointer entry);
    static void on_failed(WebKitDownload*, GError* error, gpointer entry);
    static void on_finished(WebKitDownload*, gpointer entry);

    void track(WebKitDownload* download);
    bool choose_destination(Download& entry, char const* suggested);
    void finish(Download& entry);
    void forget(Download& entry);
    static void remove_temporary(Download& entry);
    static void disconnect(Download& entry);

    WebKitWebView* m_view;
    WebKitWebContext* m_context;
    ViewBars& m_bars;
    gulong m_policy_handler { 0 };
    gulong m_started_handler { 0 };
    std::list<std::unique_ptr<Download>> m_downloads;
};

}
