#include "simulated_page.h"

#include "simulated_deferral.h"
#include "simulated_downloads.h"
#include "simulated_navigation.h"
#include "simulated_permissions.h"

#include <cstdio>
#include <cstdlib>
#include <shlwapi.h>

namespace simulation {
namespace {

std::string read_stream(IStream* stream)
{
    std::string bytes;
    if (stream == nullptr)
        return bytes;
    LARGE_INTEGER start {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    char buffer[4096];
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

class MessageArgs final : public SimulatedObject<Unimplemented_ICoreWebView2WebMessageReceivedEventArgs> {
public:
    MessageArgs(std::string source, std::string json)
        : SimulatedObject("message arguments", { &IID_ICoreWebView2WebMessageReceivedEventArgs })
        , m_source(wide(source))
        , m_json(wide(json))
    {
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return give(m_source, source); }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override { return give(m_json, json); }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override
    {
        // The message is a string only when its JSON is one.
        if (m_json.empty() || m_json.front() != L'"')
            return E_INVALIDARG;
        auto parsed = nlohmann::json::parse(utf8(m_json.c_str()), nullptr, false);
        return give(wide(parsed.is_string() ? parsed.get<std::string>() : std::string()), text);
    }

private:
    std::wstring m_source;
    std::wstring m_json;
};

class HeaderIterator final : public SimulatedObject<Unimplemented_ICoreWebView2HttpHeadersCollectionIterator> {
public:
    explicit HeaderIterator(nlohmann::json headers)
        : SimulatedObject("header iterator", { &IID_ICoreWebView2HttpHeadersCollectionIterator })
        , m_headers(std::move(headers))
        , m_at(m_headers.begin())
    {
    }
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override
    {
        if (m_at == m_headers.end())
            return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
        give(wide(m_at.key()), name);
        return give(wide(m_at.value().get<std::string>()), value);
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override
    {
        *has = m_at != m_headers.end() ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override
    {
        if (m_at != m_headers.end())
            ++m_at;
        *has = m_at != m_headers.end() ? TRUE : FALSE;
        return S_OK;
    }

private:
    nlohmann::json m_headers;
    nlohmann::json::iterator m_at;
};

class Headers final : public SimulatedObject<Unimplemented_ICoreWebView2HttpRequestHeaders> {
public:
    explicit Headers(nlohmann::json headers)
        : SimulatedObject("request headers", { &IID_ICoreWebView2HttpRequestHeaders })
        , m_headers(std::move(headers))
    {
    }
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override
    {
        auto found = m_headers.find(utf8(name));
        if (found == m_headers.end())
            return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        return give(wide(found->get<std::string>()), value);
    }
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override
    {
        *contains = m_headers.contains(utf8(name)) ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override
    {
        *iterator = make<HeaderIterator>(m_headers).Detach();
        return S_OK;
    }

private:
    nlohmann::json m_headers;
};

class Request final : public SimulatedObject<Unimplemented_ICoreWebView2WebResourceRequest> {
public:
    explicit Request(nlohmann::json const& command)
        : SimulatedObject("request", { &IID_ICoreWebView2WebResourceRequest })
        , m_uri(wide(command.value("uri", "")))
        , m_method(wide(command.value("method", "POST")))
        , m_headers(make<Headers>(command.value("headers", nlohmann::json::object())))
        , m_body(command.value("body", ""))
    {
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return give(m_uri, uri); }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return give(m_method, method); }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override
    {
        *content = SHCreateMemStream(reinterpret_cast<BYTE const*>(m_body.data()), static_cast<UINT>(m_body.size()));
        return *content != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override
    {
        *headers = ComPtr<Headers>(m_headers).Detach();
        return S_OK;
    }

private:
    std::wstring m_uri;
    std::wstring m_method;
    ComPtr<Headers> m_headers;
    std::string m_body;
};

class RequestArgs final : public SimulatedObject<Unimplemented_ICoreWebView2WebResourceRequestedEventArgs2> {
public:
    RequestArgs(nlohmann::json const& command)
        : SimulatedObject("request arguments",
            { &IID_ICoreWebView2WebResourceRequestedEventArgs, &IID_ICoreWebView2WebResourceRequestedEventArgs2 })
        , m_id(command.value("id", 0))
        , m_kind(command.value("kind", 1))
        , m_request(make<Request>(command))
    {
    }
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override
    {
        *request = ComPtr<Request>(m_request).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override
    {
        *response = ComPtr<ICoreWebView2WebResourceResponse>(m_response).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override
    {
        m_response = response;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override
    {
        return hand_out_deferral(this, m_deferred, deferral);
    }
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override
    {
        *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_RequestedSourceKind(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* kinds) override
    {
        *kinds = static_cast<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS>(m_kind);
        return S_OK;
    }

    bool deferred() const { return m_deferred; }
    // What the page gets: the response the handler set, or, with none, the
    // request goes on to the network, which has no such scheme.
    void finish()
    {
        nlohmann::json entry { { "call", "response" }, { "request", m_id } };
        if (auto* given = static_cast<Response*>(m_response.Get()))
            entry.update(given->describe());
        else
            entry["none"] = true;
        record(entry);
    }

private:
    int m_id;
    int m_kind;
    ComPtr<Request> m_request;
    ComPtr<ICoreWebView2WebResourceResponse> m_response;
    bool m_deferred { false };
};

class FailureArgs final : public SimulatedObject<Unimplemented_ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit FailureArgs(int kind)
        : SimulatedObject("process failure arguments", { &IID_ICoreWebView2ProcessFailedEventArgs })
        , m_kind(kind)
    {
    }
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override
    {
        *kind = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(m_kind);
        return S_OK;
    }

private:
    int m_kind;
};

}

Response::Response(IStream* content, int status, std::string reason, std::string headers)
    : SimulatedObject("response", { &IID_ICoreWebView2WebResourceResponse })
    , m_body(read_stream(content))
    , m_status(status)
    , m_reason(std::move(reason))
    , m_headers(std::move(headers))
{
}

HRESULT Response::get_StatusCode(int* status)
{
    *status = m_status;
    return S_OK;
}

nlohmann::json Response::describe() const
{
    return { { "status", m_status }, { "reason", m_reason }, { "headers", m_headers }, { "body", m_body } };
}

namespace {

class Frame final : public SimulatedObject<Unimplemented_ICoreWebView2Frame7> {
public:
    Frame(int id, std::string name)
        : SimulatedObject("frame",
            { &IID_ICoreWebView2Frame, &IID_ICoreWebView2Frame2, &IID_ICoreWebView2Frame3, &IID_ICoreWebView2Frame4,
                &IID_ICoreWebView2Frame5, &IID_ICoreWebView2Frame6, &IID_ICoreWebView2Frame7 })
        , m_id(id)
        , m_name(wide(name))
    {
    }
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override { return give(m_name, name); }
    HRESULT STDMETHODCALLTYPE IsDestroyed(BOOL* destroyed) override
    {
        *destroyed = m_destroyed ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_FrameId(UINT32* id) override
    {
        *id = static_cast<UINT32>(m_id);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override
    {
        record({ { "call", "PostWebMessageAsJson" }, { "frame", m_id }, { "json", utf8(json) } });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override
    {
        record({ { "call", "PostWebMessageAsString" }, { "frame", m_id }, { "text", utf8(text) } });
        return S_OK;
    }
    SIMULATED_EVENT(Destroyed, ICoreWebView2FrameDestroyedEventHandler, destroyed)
    SIMULATED_EVENT(WebMessageReceived, ICoreWebView2FrameWebMessageReceivedEventHandler, message_received)
    SIMULATED_EVENT(FrameCreated, ICoreWebView2FrameChildFrameCreatedEventHandler, frame_created)

    void destroy()
    {
        if (m_destroyed)
            return;
        m_destroyed = true;
        destroyed.raise(static_cast<ICoreWebView2Frame*>(this), static_cast<IUnknown*>(nullptr));
        destroyed.clear();
        message_received.clear();
        frame_created.clear();
    }

    SimulatedEvent<ICoreWebView2FrameDestroyedEventHandler> destroyed { "Frame.Destroyed" };
    SimulatedEvent<ICoreWebView2FrameWebMessageReceivedEventHandler> message_received { "Frame.WebMessageReceived" };
    SimulatedEvent<ICoreWebView2FrameChildFrameCreatedEventHandler> frame_created { "Frame.FrameCreated" };

private:
    int m_id;
    std::wstring m_name;
    bool m_destroyed { false };
};

class FrameCreatedArgs final : public SimulatedObject<Unimplemented_ICoreWebView2FrameCreatedEventArgs> {
public:
    explicit FrameCreatedArgs(ComPtr<Frame> frame)
        : SimulatedObject("frame created arguments", { &IID_ICoreWebView2FrameCreatedEventArgs })
        , m_frame(std::move(frame))
    {
    }
    HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) override
    {
        *frame = ComPtr<Frame>(m_frame).Detach();
        return S_OK;
    }

private:
    ComPtr<Frame> m_frame;
};

std::map<int, ComPtr<Frame>> frames;
long control_offset = 0;

void create_frame(WebView& webview, nlohmann::json const& command)
{
    int parent = command.value("parent", 0);
    auto frame = make<Frame>(command.value("id", 0), command.value("name", ""));
    frames[command.value("id", 0)] = frame;
    auto arguments = make<FrameCreatedArgs>(frame);
    if (parent == 0) {
        webview.frame_created.raise(static_cast<ICoreWebView2*>(&webview), arguments.Get());
    } else if (auto found = frames.find(parent); found != frames.end()) {
        found->second->frame_created.raise(static_cast<ICoreWebView2Frame*>(found->second.Get()), arguments.Get());
    }
}

void send_message(WebView& webview, nlohmann::json const& command)
{
    auto arguments = make<MessageArgs>(command.value("source", ""), command.value("json", "null"));
    int frame = command.value("frame", 0);
    if (frame == 0) {
        webview.message_received.raise(static_cast<ICoreWebView2*>(&webview), arguments.Get());
    } else if (auto found = frames.find(frame); found != frames.end()) {
        found->second->message_received.raise(static_cast<ICoreWebView2Frame*>(found->second.Get()), arguments.Get());
    }
}

void send_request(WebView& webview, nlohmann::json const& command)
{
    auto arguments = make<RequestArgs>(command);
    webview.resource_requested.raise(static_cast<ICoreWebView2*>(&webview),
        static_cast<ICoreWebView2WebResourceRequestedEventArgs*>(arguments.Get()));
    if (!arguments->deferred())
        arguments->finish();
}

void run_command(nlohmann::json const& command)
{
    WebView* webview = current_webview();
    auto what = command.value("do", "");
    record({ { "call", "control" }, { "do", what } });
    if (webview == nullptr)
        return;
    // The web view may go while a command runs: a handler may close it.
    ComPtr<WebView> held(webview);
    if (what == "frame")
        create_frame(*webview, command);
    else if (what == "destroy-frame") {
        if (auto found = frames.find(command.value("id", 0)); found != frames.end())
            found->second->destroy();
    } else if (what == "message")
        send_message(*webview, command);
    else if (what == "request")
        send_request(*webview, command);
    else if (what == "navigate")
        navigate_from_command(*webview, command);
    else if (what == "new-window")
        request_new_window(*webview, command);
    else if (what == "download")
        start_download(*webview, command);
    else if (what == "permission")
        request_permission(*webview, command);
    else if (what == "process-failed")
        webview->process_failed.raise(static_cast<ICoreWebView2*>(webview),
            make<FailureArgs>(command.value("kind", 1)).Get());
}

}

void read_control_commands()
{
    char const* path = std::getenv("TALLYGROVE_SIMULATION_CONTROL");
    if (path == nullptr)
        return;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return;
    std::fseek(file, control_offset, SEEK_SET);
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    // Only whole lines: the test may be writing the rest of one.
    auto end = text.rfind('\n');
    if (end == std::string::npos)
        return;
    control_offset += static_cast<long>(end + 1);
    std::size_t start = 0;
    while (start <= end) {
        auto line_end = text.find('\n', start);
        auto line = text.substr(start, line_end - start);
        start = line_end + 1;
        auto command = nlohmann::json::parse(line, nullptr, false);
        if (command.is_object())
            run_command(command);
    }
}

void close_frames()
{
    auto closing = std::move(frames);
    frames.clear();
    for (auto& [id, frame] : closing)
        frame->destroy();
}

}
