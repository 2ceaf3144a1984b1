#include "simulated_downloads.h"

#include "simulated_deferral.h"

#include <atomic>
#include <cstdlib>
#include <knownfolders.h>
#include <memory>
#include <optional>
#include <shlobj.h>
#include <string>
#include <thread>
#include <winhttp.h>

namespace simulation {
namespace {

// How long a held response may stay silent before the transfer counts as
// timed out; longer than any test holds one.
constexpr int receive_timeout_ms = 120000;
constexpr DWORD chunk_size = 64 * 1024;

// What the fetching thread and the loop share. The thread holds no COM
// object: what it learns travels to the loop as a task.
struct Transfer {
    int id { 0 };
    std::wstring uri;
    std::atomic<bool> stop { false };
};

struct Headers {
    int status { 0 };
    std::wstring mime_type;
    std::wstring disposition;
    INT64 length { -1 };
};

class DownloadOperation;

// The downloads whose bytes still come, by id; the loop thread only.
std::map<int, ComPtr<DownloadOperation>> running;
int last_download_id = 0;

char const* state_name(COREWEBVIEW2_DOWNLOAD_STATE state)
{
    switch (state) {
    case COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS:
        return "in-progress";
    case COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED:
        return "interrupted";
    case COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED:
        return "completed";
    }
    return "unknown";
}

// The name the response suggests, as the engine proposes it: the
// Content-Disposition's filename, else the address's last segment.
std::wstring suggested_name(std::wstring const& uri, std::wstring const& disposition)
{
    auto at = disposition.find(L"filename=\"");
    if (at != std::wstring::npos) {
        auto start = at + 10;
        auto end = disposition.find(L'"', start);
        if (end != std::wstring::npos && end > start)
            return disposition.substr(start, end - start);
    }
    auto path_end = uri.find_first_of(L"?#");
    auto path = uri.substr(0, path_end);
    auto slash = path.rfind(L'/');
    auto last = slash == std::wstring::npos ? path : path.substr(slash + 1);
    return last.empty() ? std::wstring(L"download") : last;
}

std::wstring downloads_folder()
{
    PWSTR folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &folder)) && folder != nullptr)
        path = folder;
    CoTaskMemFree(folder);
    return path;
}

class DownloadOperation final : public SimulatedObject<Unimplemented_ICoreWebView2DownloadOperation> {
public:
    DownloadOperation(int id, std::shared_ptr<Transfer> transfer)
        : SimulatedObject("download operation", { &IID_ICoreWebView2DownloadOperation })
        , m_id(id)
        , m_transfer(std::move(transfer))
    {
    }
    ~DownloadOperation() override { close_file(); }

    SIMULATED_EVENT(BytesReceivedChanged, ICoreWebView2BytesReceivedChangedEventHandler, bytes_received_changed)
    SIMULATED_EVENT(EstimatedEndTimeChanged, ICoreWebView2EstimatedEndTimeChangedEventHandler,
        estimated_end_time_changed)
    SIMULATED_EVENT(StateChanged, ICoreWebView2StateChangedEventHandler, state_changed)

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return give(m_transfer->uri, uri); }
    HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* value) override
    {
        return give(m_headers.disposition, value);
    }
    HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* value) override { return give(m_headers.mime_type, value); }
    HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* total) override
    {
        return answer_value(m_headers.length, total);
    }
    HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* received) override { return answer_value(m_received, received); }
    // The simulation has no estimate: an empty time, as the engine gives before it has one.
    HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR* time) override { return give(L"", time); }
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override { return give(m_result_path, path); }
    HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* state) override
    {
        return answer_value(m_state, state);
    }
    HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* reason) override
    {
        return answer_value(m_reason, reason);
    }
    HRESULT STDMETHODCALLTYPE get_CanResume(BOOL* can) override { return answer(false, can); }

    // The state changes at once; the host hears of it later, from the loop,
    // as from the engine's browser process.
    HRESULT STDMETHODCALLTYPE Cancel() override
    {
        record({ { "call", "Cancel" }, { "download", m_id }, { "state", state_name(m_state) } });
        if (m_state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED
            || m_reason == COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED)
            return S_OK;
        m_transfer->stop = true;
        close_file();
        m_state = COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED;
        m_reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED;
        running.erase(m_id);
        ComPtr<DownloadOperation> self(this);
        post_later([self] { self->announce_state(); });
        return S_OK;
    }

    int id() const { return m_id; }
    std::wstring const& uri() const { return m_transfer->uri; }
    Headers const& headers() const { return m_headers; }
    void set_headers(Headers headers) { m_headers = std::move(headers); }
    void set_result_path(std::wstring path) { m_result_path = std::move(path); }

    // The host has had its say: the bytes go to the result path from now on.
    void go_on(bool cancelled)
    {
        m_decided = true;
        if (cancelled) {
            m_transfer->stop = true;
            end(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED);
            return;
        }
        auto folder = m_result_path.substr(0, m_result_path.rfind(L'\\'));
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        m_file = CreateFileW(m_result_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_file == INVALID_HANDLE_VALUE) {
            m_transfer->stop = true;
            end(GetLastError() == ERROR_ACCESS_DENIED ? COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_ACCESS_DENIED
                                                       : COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED);
            return;
        }
        auto waiting = std::move(m_waiting);
        if (!waiting.empty())
            take(waiting);
        if (m_ended_with)
            transfer_ended(*m_ended_with);
    }

    void take(std::string const& bytes)
    {
        if (m_state != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS)
            return;
        if (!m_decided) {
            m_waiting += bytes;
            return;
        }
        DWORD written = 0;
        if (!WriteFile(m_file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
            || written != bytes.size()) {
            m_transfer->stop = true;
            end(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED);
            return;
        }
        m_received += static_cast<INT64>(bytes.size());
        record({ { "call", "download-bytes" }, { "download", m_id }, { "received", m_received } });
        bytes_received_changed.raise(static_cast<ICoreWebView2DownloadOperation*>(this), static_cast<IUnknown*>(nullptr));
    }

    // The transfer is over: whole, or broken off with `reason`.
    void transfer_ended(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason)
    {
        if (m_state != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS)
            return;
        if (!m_decided) {
            if (!m_ended_with)
                m_ended_with = reason;
            return;
        }
        if (reason == COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE && m_headers.length >= 0
            && m_received != m_headers.length)
            reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED;
        end(reason);
    }

    // The web view went: nothing is heard of this download any more, and its
    // file stays as it is.
    void abandon()
    {
        record({ { "call", "download-abandoned" }, { "download", m_id }, { "received", m_received } });
        close_file();
        bytes_received_changed.clear();
        estimated_end_time_changed.clear();
        state_changed.clear();
    }

private:
    void end(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason)
    {
        close_file();
        m_state = reason == COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE ? COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED
                                                                       : COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED;
        m_reason = reason;
        ComPtr<DownloadOperation> self(this);
        running.erase(m_id);
        announce_state();
    }

    void announce_state()
    {
        record({ { "call", "download-state" }, { "download", m_id }, { "state", state_name(m_state) },
            { "reason", static_cast<int>(m_reason) }, { "received", m_received } });
        state_changed.raise(static_cast<ICoreWebView2DownloadOperation*>(this), static_cast<IUnknown*>(nullptr));
    }

    void close_file()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }

    SimulatedEvent<ICoreWebView2BytesReceivedChangedEventHandler> bytes_received_changed { "BytesReceivedChanged" };
    SimulatedEvent<ICoreWebView2EstimatedEndTimeChangedEventHandler> estimated_end_time_changed {
        "EstimatedEndTimeChanged"
    };
    SimulatedEvent<ICoreWebView2StateChangedEventHandler> state_changed { "StateChanged" };
    int m_id;
    std::shared_ptr<Transfer> m_transfer;
    Headers m_headers;
    std::wstring m_result_path;
    COREWEBVIEW2_DOWNLOAD_STATE m_state { COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS };
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON m_reason { COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE };
    INT64 m_received { 0 };
    HANDLE m_file { INVALID_HANDLE_VALUE };
    // Until the host has had its say (a deferral), bytes and the end wait.
    bool m_decided { false };
    std::string m_waiting;
    std::optional<COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON> m_ended_with;
};

class DownloadStartingArgs final : public SimulatedObject<Unimplemented_ICoreWebView2DownloadStartingEventArgs> {
public:
    DownloadStartingArgs(ComPtr<DownloadOperation> operation, std::wstring proposed_path)
        : SimulatedObject("download starting arguments", { &IID_ICoreWebView2DownloadStartingEventArgs })
        , m_operation(std::move(operation))
        , m_path(std::move(proposed_path))
    {
    }
    HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** operation) override
    {
        if (operation == nullptr)
            return E_POINTER;
        *operation = ComPtr<DownloadOperation>(m_operation).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return answer(m_cancel, cancel); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override
    {
        m_cancel = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override { return give(m_path, path); }
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override
    {
        if (path == nullptr)
            return E_INVALIDARG;
        record({ { "call", "put_ResultFilePath" }, { "download", m_operation->id() }, { "value", utf8(path) } });
        m_path = path;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return answer(m_handled, handled); }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override
    {
        m_handled = handled != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override
    {
        return hand_out_deferral(this, m_deferred, deferral);
    }

    bool deferred() const { return m_deferred; }

    // What the host decided, as the engine reads it once the event is over.
    void finish()
    {
        m_operation->set_result_path(m_path);
        // Neither handled nor cancelled: the engine would show its own flyout.
        record({ { "call", "download-started" }, { "download", m_operation->id() },
            { "uri", utf8(m_operation->uri().c_str()) }, { "result_file_path", utf8(m_path.c_str()) },
            { "handled", m_handled }, { "cancelled", m_cancel }, { "flyout", !m_handled && !m_cancel } });
        m_operation->go_on(m_cancel);
    }

private:
    ComPtr<DownloadOperation> m_operation;
    std::wstring m_path;
    bool m_cancel { false };
    bool m_handled { false };
    bool m_deferred { false };
};

DownloadOperation* running_download(int id)
{
    auto found = running.find(id);
    return found != running.end() ? found->second.Get() : nullptr;
}

void headers_arrived(int id, Headers headers)
{
    auto* operation = running_download(id);
    WebView* webview = current_webview();
    if (operation == nullptr)
        return;
    if (webview == nullptr) {
        running.erase(id);
        return;
    }
    ComPtr<DownloadOperation> held(operation);
    operation->set_headers(headers);
    auto proposed = downloads_folder() + L"\\" + suggested_name(operation->uri(), headers.disposition);
    auto arguments = make<DownloadStartingArgs>(held, proposed);
    webview->download_starting.raise(static_cast<ICoreWebView2*>(webview), arguments.Get());
    if (!arguments->deferred())
        arguments->finish();
    if (headers.status >= 400)
        operation->transfer_ended(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_FAILED);
}

// On the fetching thread: the address's response, told to the loop piece by piece.
void fetch(std::shared_ptr<Transfer> transfer)
{
    int id = transfer->id;
    auto ended = [id](COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) {
        post_later([id, reason] {
            if (auto* operation = running_download(id))
                operation->transfer_ended(reason);
        });
    };
    // No response, no download: the engine would have shown a failed
    // navigation instead.
    auto never_started = [id](DWORD error) {
        post_later([id, error] {
            record({ { "call", "download-unreachable" }, { "download", id }, { "error", error } });
            running.erase(id);
        });
    };
    URL_COMPONENTS parts {};
    parts.dwStructSize = sizeof parts;
    wchar_t host[256] {};
    wchar_t path[2048] {};
    wchar_t extra[2048] {};
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2048;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = 2048;
    if (!WinHttpCrackUrl(transfer->uri.c_str(), 0, 0, &parts)) {
        never_started(GetLastError());
        return;
    }
    HINTERNET session = WinHttpOpen(L"Tallygrove simulated WebView2", WINHTTP_ACCESS_TYPE_NO_PROXY,
        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    WinHttpSetTimeouts(session, 0, 30000, 30000, receive_timeout_ms);
    HINTERNET connection = WinHttpConnect(session, host, parts.nPort, 0);
    std::wstring target = std::wstring(path) + extra;
    HINTERNET request = WinHttpOpenRequest(connection, L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    auto close_all = [&] {
        WinHttpCloseHandle(request);
        WinHttpCloseHandle(connection);
        WinHttpCloseHandle(session);
    };
    if (request == nullptr || !WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, nullptr, 0, 0, 0)
        || !WinHttpReceiveResponse(request, nullptr)) {
        DWORD error = GetLastError();
        close_all();
        never_started(error);
        return;
    }
    Headers headers;
    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
        &status, &size, WINHTTP_NO_HEADER_INDEX);
    headers.status = static_cast<int>(status);
    auto header = [&](LPCWSTR name) {
        wchar_t value[1024] {};
        DWORD bytes = sizeof value;
        if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CUSTOM, name, value, &bytes, WINHTTP_NO_HEADER_INDEX))
            return std::wstring();
        return std::wstring(value);
    };
    headers.mime_type = header(L"Content-Type");
    headers.disposition = header(L"Content-Disposition");
    if (auto length = header(L"Content-Length"); !length.empty())
        headers.length = _wtoi64(length.c_str());
    post_later([id, headers] { headers_arrived(id, headers); });

    auto reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
    std::string chunk(chunk_size, '\0');
    while (!transfer->stop) {
        DWORD got = 0;
        if (!WinHttpReadData(request, chunk.data(), chunk_size, &got)) {
            reason = GetLastError() == ERROR_WINHTTP_TIMEOUT ? COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_TIMEOUT
                                                             : COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED;
            break;
        }
        if (got == 0)
            break;
        post_later([id, bytes = chunk.substr(0, got)] {
            if (auto* operation = running_download(id))
                operation->take(bytes);
        });
    }
    close_all();
    if (!transfer->stop)
        ended(reason);
}

}

void start_download(WebView&, nlohmann::json const& command)
{
    auto transfer = std::make_shared<Transfer>();
    transfer->id = ++last_download_id;
    transfer->uri = wide(command.value("uri", ""));
    running[transfer->id] = make<DownloadOperation>(transfer->id, transfer);
    record({ { "call", "download-requested" }, { "download", transfer->id }, { "uri", command.value("uri", "") } });
    // The thread outlives nothing of the web view's: it holds the transfer alone.
    std::thread(fetch, transfer).detach();
}

void abandon_downloads()
{
    auto abandoned = std::move(running);
    running.clear();
    for (auto& [id, operation] : abandoned)
        operation->abandon();
}

}
