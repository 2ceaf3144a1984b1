#include "engines/webview2/webview2_downloads.h"

#include "downloads/download_file.h"
#include "downloads/download_name.h"
#include "platform/fatal_exit.h"
#include "platform/user_folders.h"
#include "platform/windows_error.h"
#include "platform/windows_text.h"
#include "engines/webview2/webview2_com.h"

#include <algorithm>
#include <system_error>

namespace tallygrove::shell {
namespace {

namespace fs = std::filesystem;

// Where the engine says the download's bytes are. Nothing when it cannot say.
fs::path engine_path(LPWSTR taken)
{
    fs::path path = taken != nullptr ? fs::path(taken) : fs::path();
    CoTaskMemFree(taken);
    return path;
}

// The user's Downloads folder, made when it is missing.
Result<fs::path> usable_download_folder()
{
    auto folder = download_folder();
    if (!folder)
        return make_error("Windows names no Downloads folder for this user");
    std::error_code error;
    fs::create_directories(*folder, error);
    if (error)
        return make_error("cannot create the download folder " + utf8_path(*folder) + ": " + error.message());
    return *folder;
}

std::string reason_words(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason)
{
    std::string words;
    if (reason >= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED
        && reason <= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_HASH_MISMATCH)
        words = "the file could not be written";
    else if (reason >= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED
        && reason <= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_INVALID_REQUEST)
        words = "the network failed";
    else if (reason >= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_FAILED
        && reason <= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CROSS_ORIGIN_REDIRECT)
        words = "the server failed";
    else if (reason == COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED)
        words = "it was cancelled";
    else
        words = "the engine stopped it";
    return words + " (interrupt reason " + std::to_string(static_cast<int>(reason)) + ")";
}

void remove_file(fs::path const& file)
{
    if (!DeleteFileW(file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        report_failure("cannot remove the unfinished download " + utf8_path(file), windows_error_text(GetLastError()));
}

}

WebView2Downloads::WebView2Downloads(HWND parent, ComPtr<ICoreWebView2_4> webview,
    std::function<void()> layout_changed)
    : m_webview(std::move(webview))
    , m_bar(parent, std::move(layout_changed))
{
}

Result<std::unique_ptr<WebView2Downloads>> WebView2Downloads::attach(HWND parent, ComPtr<ICoreWebView2> const& webview,
    std::function<void()> layout_changed)
{
    ComPtr<ICoreWebView2_4> fourth;
    if (FAILED(query_interface(webview.Get(), IID_ICoreWebView2_4, fourth))) {
        report_failure("the WebView2 Runtime is too old for downloads of ours",
            "they are left to the engine's own download flyout");
        return std::unique_ptr<WebView2Downloads>();
    }
    std::unique_ptr<WebView2Downloads> made(new WebView2Downloads(parent, std::move(fourth), std::move(layout_changed)));
    if (auto connected = made->connect(); !connected)
        return connected.error();
    return made;
}

WebView2Downloads::~WebView2Downloads()
{
    m_webview->remove_DownloadStarting(m_starting_token);
    // What still runs would go on without us, or stay behind half done for
    // the engine to resume: it is cancelled, and its file removed.
    for (auto& entry : m_downloads) {
        entry.operation->remove_StateChanged(entry.state_token);
        entry.operation->Cancel();
        remove_files(entry);
    }
}

Result<void> WebView2Downloads::connect()
{
    std::weak_ptr<WebView2Downloads*> weak = m_self;
    auto on_starting = make_handler<ICoreWebView2DownloadStartingEventHandler,
        IID_ICoreWebView2DownloadStartingEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* arguments) -> HRESULT {
            auto self = weak.lock();
            return self ? (*self)->download_starting(arguments) : S_OK;
        });
    if (HRESULT added = m_webview->add_DownloadStarting(on_starting.Get(), &m_starting_token); FAILED(added))
        return com_error("ICoreWebView2_4::add_DownloadStarting", added);
    return {};
}

HRESULT WebView2Downloads::download_starting(ICoreWebView2DownloadStartingEventArgs* arguments)
{
    // Our bar tells of it, whatever becomes of it; never the engine's flyout.
    arguments->put_Handled(TRUE);
    Download entry;
    entry.id = ++m_last_id;
    if (auto taken = take_on(arguments, entry); !taken) {
        report_failure("cannot save the download " + entry.name, taken.error().message);
        arguments->put_Cancel(TRUE);
        if (!entry.temporary.empty())
            remove_file(entry.temporary);
        m_bar.show(DownloadStage::Failed, entry.name, entry.folder);
        return S_OK;
    }
    m_downloads.push_back(std::move(entry));
    auto const& started = m_downloads.back();
    m_bar.show(DownloadStage::Running, started.name, started.folder);
    return S_OK;
}

Result<void> WebView2Downloads::take_on(ICoreWebView2DownloadStartingEventArgs* arguments, Download& entry)
{
    // The engine's own choice of a path ends in the name the server or the
    // page suggests; a page can put anything there.
    LPWSTR suggested = nullptr;
    auto engine_choice = SUCCEEDED(arguments->get_ResultFilePath(&suggested)) ? engine_path(suggested) : fs::path();
    entry.name = downloads::safe_windows_download_name(utf8_path(engine_choice.filename()));
    auto folder = usable_download_folder();
    if (!folder)
        return folder.error();
    entry.folder = std::move(folder).value();
    auto temporary = downloads::reserve_temporary_file(entry.folder, entry.name);
    if (!temporary)
        return temporary.error();
    entry.temporary = std::move(temporary).value();
    // The temporary file is ours, made empty a moment ago: the engine fills it.
    if (HRESULT put = arguments->put_ResultFilePath(entry.temporary.c_str()); FAILED(put))
        return com_error("ICoreWebView2DownloadStartingEventArgs::put_ResultFilePath", put);
    if (HRESULT got = arguments->get_DownloadOperation(&entry.operation); FAILED(got) || !entry.operation)
        return com_error("ICoreWebView2DownloadStartingEventArgs::get_DownloadOperation", FAILED(got) ? got : E_POINTER);
    std::weak_ptr<WebView2Downloads*> weak = m_self;
    auto on_state = make_handler<ICoreWebView2StateChangedEventHandler, IID_ICoreWebView2StateChangedEventHandler>(
        [weak, id = entry.id](ICoreWebView2DownloadOperation*, IUnknown*) -> HRESULT {
            auto self = weak.lock();
            return self ? (*self)->state_changed(id) : S_OK;
        });
    if (HRESULT added = entry.operation->add_StateChanged(on_state.Get(), &entry.state_token); FAILED(added))
        return com_error("ICoreWebView2DownloadOperation::add_StateChanged", added);
    return {};
}

HRESULT WebView2Downloads::state_changed(int id)
{
    auto found = std::find_if(m_downloads.begin(), m_downloads.end(), [&](auto const& held) { return held.id == id; });
    if (found == m_downloads.end())
        return S_OK;
    COREWEBVIEW2_DOWNLOAD_STATE state {};
    if (FAILED(found->operation->get_State(&state)) || state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS)
        return S_OK;
    // Nothing of the engine's reaches this download any more.
    found->operation->remove_StateChanged(found->state_token);
    if (state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED) {
        finish(*found);
    } else {
        COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason {};
        found->operation->get_InterruptReason(&reason);
        fail(*found, reason);
    }
    m_downloads.erase(found);
    return S_OK;
}

void WebView2Downloads::finish(Download& entry)
{
    // Where the engine put the bytes; our temporary file, unless it chose otherwise.
    LPWSTR reported = nullptr;
    auto filled = SUCCEEDED(entry.operation->get_ResultFilePath(&reported)) ? engine_path(reported) : fs::path();
    if (filled.empty())
        filled = entry.temporary;
    else if (filled != entry.temporary)
        remove_file(entry.temporary);
    auto placed = downloads::move_into_place(filled, entry.folder, entry.name);
    if (!placed) {
        report_failure("cannot give the download its name", placed.error().message);
        remove_file(filled);
        m_bar.show(DownloadStage::Failed, entry.name, entry.folder);
        return;
    }
    m_bar.show(DownloadStage::Finished, utf8_path(placed.value().filename()), entry.folder);
}

void WebView2Downloads::fail(Download& entry, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason)
{
    // The engine may resume some interrupted downloads by itself, into a
    // file that nobody would ever name: for us the download is over.
    if (reason != COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED)
        entry.operation->Cancel();
    report_failure("the download of " + entry.name + " failed", reason_words(reason));
    remove_files(entry);
    m_bar.show(DownloadStage::Failed, entry.name, entry.folder);
}

void WebView2Downloads::remove_files(Download const& entry)
{
    remove_file(entry.temporary);
    // A file the engine made of its own beside ours, named after it, goes too.
    LPWSTR reported = nullptr;
    if (FAILED(entry.operation->get_ResultFilePath(&reported)))
        return;
    auto filled = engine_path(reported);
    if (filled != entry.temporary && filled.parent_path() == entry.folder
        && filled.filename().wstring().starts_with(entry.temporary.stem().wstring()))
        remove_file(filled);
}

}
