#pragma once

// The WebView2 view's downloads, as on Linux (src/downloads/): each goes to
// the user's Downloads folder, fills a temporary file of ours there, and
// gets its final name only once the engine says it has completed, by a
// rename that never replaces a file. Microsoft's documentation says only
// that the engine writes to the result path, overwriting what is there,
// and that an interrupted download keeps its bytes to be resumed: a final
// name given to the engine could hold half a file. Our bar replaces the
// engine's own download flyout.
//
// The downloads end with the view: what is still running then is cancelled,
// and its temporary file removed, before the view closes.

#include "engines/webview2/webview2_sdk.h"
#include "shell/win32/win32_download_bar.h"

#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace tallygrove::shell {

class WebView2Downloads {
public:
    // `parent` is the toplevel that holds the view and the bar;
    // `layout_changed` runs when the bar comes or goes. A runtime too old
    // for downloads of ours leaves them to the engine, with one line saying so.
    [[nodiscard]] static Result<std::unique_ptr<WebView2Downloads>> attach(HWND parent,
        ComPtr<ICoreWebView2> const& webview, std::function<void()> layout_changed);
    ~WebView2Downloads();
    WebView2Downloads(WebView2Downloads const&) = delete;
    WebView2Downloads& operator=(WebView2Downloads const&) = delete;

    // Places the bar at the foot of `client` while it shows; what is left is the view's.
    RECT place(RECT const& client) { return m_bar.place(client); }

private:
    struct Download {
        int id { 0 };
        ComPtr<ICoreWebView2DownloadOperation> operation;
        EventRegistrationToken state_token {};
        // The name the user will find it under (UTF-8), and where.
        std::string name;
        std::filesystem::path folder;
        std::filesystem::path temporary;
    };

    WebView2Downloads(HWND parent, ComPtr<ICoreWebView2_4> webview, std::function<void()> layout_changed);
    Result<void> connect();
    HRESULT download_starting(ICoreWebView2DownloadStartingEventArgs* arguments);
    Result<void> take_on(ICoreWebView2DownloadStartingEventArgs* arguments, Download& entry);
    HRESULT state_changed(int id);
    void finish(Download& entry);
    void fail(Download& entry, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason);
    static void remove_files(Download const& entry);

    ComPtr<ICoreWebView2_4> m_webview;
    Win32DownloadBar m_bar;
    EventRegistrationToken m_starting_token {};
    int m_last_id { 0 };
    std::list<Download> m_downloads;
    // The handlers hold this weakly: once the view is gone they do nothing.
    std::shared_ptr<WebView2Downloads*> m_self { std::make_shared<WebView2Downloads*>(this) };
};

}
