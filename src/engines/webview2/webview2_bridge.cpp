#include "engines/webview2/webview2_bridge.h"

#include "platform/windows_text.h"
#include "bridge/bridge_protocol.h"
#include "bridge/page_bridge_limits.h"
#include "engines/webview2/webview2_com.h"

#include <nlohmann/json.hpp>
#include <shlwapi.h>

namespace tallygrove::shell {
namespace {

// What the bootstrap script posts: {"tallygroveBridge": true, "key", "id",
// "name", "args" (the arguments as JSON text)}.
struct PostedRequest {
    std::string key;
    nlohmann::json id;
    std::string name;
    std::string arguments;
};

std::optional<PostedRequest> posted_request(std::string const& json)
{
    auto message = nlohmann::json::parse(json, nullptr, false);
    if (!message.is_object() || message.value("tallygroveBridge", false) != true)
        return std::nullopt;
    auto key = message.find("key");
    auto name = message.find("name");
    auto arguments = message.find("args");
    auto id = message.find("id");
    if (key == message.end() || !key->is_string() || name == message.end() || !name->is_string()
        || arguments == message.end() || !arguments->is_string() || id == message.end() || !id->is_number())
        return std::nullopt;
    return PostedRequest { key->get<std::string>(), *id, name->get<std::string>(), arguments->get<std::string>() };
}

std::string answer_json(nlohmann::json const& id, BridgeAnswer const& answer)
{
    nlohmann::json reply { { "tallygroveBridge", true }, { "id", id } };
    reply["ok"] = answer.kind == BridgeAnswer::Kind::Result;
    if (answer.kind == BridgeAnswer::Kind::Result)
        reply["value"] = nlohmann::json::parse(answer.text, nullptr, false, true).is_discarded()
            ? nlohmann::json()
            : nlohmann::json::parse(answer.text);
    else
        reply["value"] = answer.text;
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string lower(std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Called only for a call that is dispatched: a refused request's body is
// never copied out of the engine's stream.
BodyRead read_all(IStream* stream, std::string& bytes)
{
    if (stream == nullptr)
        return BodyRead::Whole;
    char buffer[16384];
    for (;;) {
        ULONG got = 0;
        if (FAILED(stream->Read(buffer, sizeof buffer, &got)))
            return BodyRead::Failed;
        if (got == 0)
            return BodyRead::Whole;
        if (bytes.size() + got > largest_protocol_body)
            return BodyRead::TooLarge;
        bytes.append(buffer, got);
    }
}

std::map<std::string, std::string> request_headers(ICoreWebView2WebResourceRequest* request)
{
    std::map<std::string, std::string> headers;
    ComPtr<ICoreWebView2HttpRequestHeaders> all;
    ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
    if (FAILED(request->get_Headers(&all)) || FAILED(all->GetIterator(&iterator)))
        return headers;
    BOOL more = FALSE;
    for (iterator->get_HasCurrentHeader(&more); more; iterator->MoveNext(&more)) {
        LPWSTR name = nullptr;
        LPWSTR value = nullptr;
        if (SUCCEEDED(iterator->GetCurrentHeader(&name, &value)))
            headers[lower(take_engine_string(name))] = take_engine_string(value);
        else {
            CoTaskMemFree(name);
            CoTaskMemFree(value);
        }
    }
    return headers;
}

char const* reason_of(unsigned status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 405:
        return "Method Not Allowed";
    default:
        return "";
    }
}

}

// The same for a frame of the top document and a frame nested in another:
// the new frame is watched too, whoever its parent.
auto WebView2Bridge::frame_watcher(std::weak_ptr<WebView2Bridge*> weak)
{
    return [weak](auto*, ICoreWebView2FrameCreatedEventArgs* arguments) -> HRESULT {
        ComPtr<ICoreWebView2Frame> frame;
        if (auto self = weak.lock(); self && SUCCEEDED(arguments->get_Frame(&frame)))
            (*self)->watch_frame(frame.Get());
        return S_OK;
    };
}

WebView2Bridge::WebView2Bridge(ComPtr<ICoreWebView2> webview, ComPtr<ICoreWebView2Environment> environment,
    ViewIdentity identity, BridgeEndpoint& endpoint)
    : m_webview(std::move(webview))
    , m_environment(std::move(environment))
    , m_identity(std::move(identity))
    , m_endpoint(endpoint)
{
}

Result<std::unique_ptr<WebView2Bridge>> WebView2Bridge::attach(ComPtr<ICoreWebView2> webview,
    ComPtr<ICoreWebView2Environment> environment, ViewIdentity identity, BridgeEndpoint& endpoint)
{
    std::unique_ptr<WebView2Bridge> bridge(
        new WebView2Bridge(std::move(webview), std::move(environment), std::move(identity), endpoint));
    if (auto connected = bridge->connect(); !connected)
        return connected.error();
    return bridge;
}

WebView2Bridge::~WebView2Bridge()
{
    for (auto& [key, watched] : m_frames) {
        watched.frame->remove_WebMessageReceived(watched.message);
        watched.frame->remove_Destroyed(watched.destroyed);
        ComPtr<ICoreWebView2Frame7> parent;
        if (watched.children && SUCCEEDED(query_interface(watched.frame.Get(), IID_ICoreWebView2Frame7, parent)))
            parent->remove_FrameCreated(*watched.children);
    }
    m_webview->remove_WebMessageReceived(m_message_token);
    m_webview->remove_WebResourceRequested(m_request_token);
    ComPtr<ICoreWebView2_4> fourth;
    if (m_frame_token && SUCCEEDED(query_interface(m_webview.Get(), IID_ICoreWebView2_4, fourth)))
        fourth->remove_FrameCreated(*m_frame_token);
}

Result<void> WebView2Bridge::connect()
{
    std::weak_ptr<WebView2Bridge*> weak = m_self;
    auto on_message = make_handler<ICoreWebView2WebMessageReceivedEventHandler,
        IID_ICoreWebView2WebMessageReceivedEventHandler>(
        [weak](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* arguments) -> HRESULT {
            auto self = weak.lock();
            return self ? (*self)->take_message(Sender { sender, nullptr }, arguments) : S_OK;
        });
    if (HRESULT added = m_webview->add_WebMessageReceived(on_message.Get(), &m_message_token); FAILED(added))
        return com_error("ICoreWebView2::add_WebMessageReceived", added);

    ComPtr<ICoreWebView2_4> fourth;
    if (SUCCEEDED(query_interface(m_webview.Get(), IID_ICoreWebView2_4, fourth))) {
        auto on_frame = make_handler<ICoreWebView2FrameCreatedEventHandler, IID_ICoreWebView2FrameCreatedEventHandler>(
            frame_watcher(weak));
        EventRegistrationToken token {};
        if (HRESULT added = fourth->add_FrameCreated(on_frame.Get(), &token); FAILED(added))
            return com_error("ICoreWebView2_4::add_FrameCreated", added);
        m_frame_token = token;
    }

    // Requests from every kind of source: documents, shared and service workers.
    auto filter = wide_from_utf8(std::string(bridge_scheme) + ":*");
    ComPtr<ICoreWebView2_22> twenty_second;
    HRESULT filtered = SUCCEEDED(query_interface(m_webview.Get(), IID_ICoreWebView2_22, twenty_second))
        ? twenty_second->AddWebResourceRequestedFilterWithRequestSourceKinds(filter.c_str(),
              COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
        : m_webview->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(filtered))
        return com_error("adding the bridge's request filter", filtered);
    auto on_request = make_handler<ICoreWebView2WebResourceRequestedEventHandler,
        IID_ICoreWebView2WebResourceRequestedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* arguments) -> HRESULT {
            auto self = weak.lock();
            return self ? (*self)->take_request(arguments) : S_OK;
        });
    if (HRESULT added = m_webview->add_WebResourceRequested(on_request.Get(), &m_request_token); FAILED(added))
        return com_error("ICoreWebView2::add_WebResourceRequested", added);
    return {};
}

void WebView2Bridge::watch_frame(ICoreWebView2Frame* created)
{
    WatchedFrame watched;
    // A runtime without frame messages leaves frames without the bridge.
    if (FAILED(query_interface(created, IID_ICoreWebView2Frame2, watched.frame)))
        return;
    std::weak_ptr<WebView2Bridge*> weak = m_self;
    auto on_message = make_handler<ICoreWebView2FrameWebMessageReceivedEventHandler,
        IID_ICoreWebView2FrameWebMessageReceivedEventHandler>(
        [weak](ICoreWebView2Frame* sender, ICoreWebView2WebMessageReceivedEventArgs* arguments) -> HRESULT {
            auto self = weak.lock();
            ComPtr<ICoreWebView2Frame2> frame;
            if (!self || FAILED(query_interface(sender, IID_ICoreWebView2Frame2, frame)))
                return S_OK;
            return (*self)->take_message(Sender { nullptr, frame }, arguments);
        });
    auto on_destroyed = make_handler<ICoreWebView2FrameDestroyedEventHandler, IID_ICoreWebView2FrameDestroyedEventHandler>(
        [weak](ICoreWebView2Frame* sender, IUnknown*) -> HRESULT {
            if (auto self = weak.lock())
                (*self)->forget_frame(sender);
            return S_OK;
        });
    watched.frame->add_WebMessageReceived(on_message.Get(), &watched.message);
    watched.frame->add_Destroyed(on_destroyed.Get(), &watched.destroyed);
    ComPtr<ICoreWebView2Frame7> parent;
    if (SUCCEEDED(query_interface(watched.frame.Get(), IID_ICoreWebView2Frame7, parent))) {
        auto on_child = make_handler<ICoreWebView2FrameChildFrameCreatedEventHandler,
            IID_ICoreWebView2FrameChildFrameCreatedEventHandler>(frame_watcher(weak));
        EventRegistrationToken token {};
        if (SUCCEEDED(parent->add_FrameCreated(on_child.Get(), &token)))
            watched.children = token;
    }
    m_frames[created] = std::move(watched);
}

void WebView2Bridge::forget_frame(ICoreWebView2Frame* frame)
{
    auto found = m_frames.find(frame);
    if (found == m_frames.end())
        return;
    auto watched = std::move(found->second);
    m_frames.erase(found);
    watched.frame->remove_WebMessageReceived(watched.message);
    watched.frame->remove_Destroyed(watched.destroyed);
    ComPtr<ICoreWebView2Frame7> parent;
    if (watched.children && SUCCEEDED(query_interface(watched.frame.Get(), IID_ICoreWebView2Frame7, parent)))
        parent->remove_FrameCreated(*watched.children);
}

HRESULT WebView2Bridge::take_message(Sender sender, ICoreWebView2WebMessageReceivedEventArgs* arguments)
{
    LPWSTR source = nullptr;
    LPWSTR json = nullptr;
    if (FAILED(arguments->get_Source(&source)) || FAILED(arguments->get_WebMessageAsJson(&json))) {
        CoTaskMemFree(source);
        CoTaskMemFree(json);
        return S_OK;
    }
    // The origin is the engine's word for the sending document, never the message's.
    auto origin = take_engine_string(source);
    auto request = posted_request(take_engine_string(json));
    if (!request)
        return S_OK;
    BridgeCall call;
    call.request = permissions::BridgeRequest {
        .channel = permissions::BridgeChannel::Message,
        .key = request->key,
        .name = request->name,
        .origin = { permissions::OfferedOrigin::State::Present, origin },
        .window_label = m_identity.window_label,
        .view_label = m_identity.view_label,
    };
    call.arguments.form = BridgeArguments::Form::Json;
    call.arguments.bytes = std::move(request->arguments);
    auto ticket = m_waiting_messages->hold(std::move(sender));
    auto verdict = m_endpoint.handle(std::move(call), [ticket, id = request->id](BridgeAnswer answer) {
        auto to = ticket.redeem();
        if (!to)
            return;
        auto reply = wide_from_utf8(answer_json(id, answer));
        if (to->frame)
            to->frame->PostWebMessageAsJson(reply.c_str());
        else
            to->top->PostWebMessageAsJson(reply.c_str());
    });
    // A wrong key: nothing is kept, and no answer will come.
    if (verdict == BridgeAcceptance::Dropped)
        static_cast<void>(ticket.redeem());
    return S_OK;
}

HRESULT WebView2Bridge::take_request(ICoreWebView2WebResourceRequestedEventArgs* arguments)
{
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(arguments->get_Request(&request)))
        return S_OK;
    LPWSTR method = nullptr;
    request->get_Method(&method);
    ComPtr<IStream> content;
    request->get_Content(&content);
    ProtocolRequest incoming {
        .method = take_engine_string(method),
        .headers = request_headers(request.Get()),
        .body = {},
        .read_body = [content](std::string& bytes) { return read_all(content.Get(), bytes); },
        .window_label = m_identity.window_label,
        .view_label = m_identity.view_label,
    };
    WaitingRequest waiting { arguments, nullptr };
    if (FAILED(arguments->GetDeferral(&waiting.deferral)))
        return S_OK;
    auto ticket = m_waiting_requests->hold(std::move(waiting));
    std::weak_ptr<WebView2Bridge*> weak = m_self;
    auto started = handle_protocol_request(std::move(incoming), m_endpoint, [ticket, weak](ProtocolResponse response) {
        auto waiting = ticket.redeem();
        auto self = weak.lock();
        if (!waiting || !self)
            return;
        (*self)->respond(*waiting, response);
    });
    // A wrong key: the request ends without a response, as a transport failure.
    if (started == ProtocolStart::Dropped)
        if (auto waiting = ticket.redeem())
            waiting->deferral->Complete();
    return S_OK;
}

void WebView2Bridge::respond(WaitingRequest const& waiting, ProtocolResponse const& response)
{
    std::string headers;
    for (auto const& [name, value] : response.headers)
        headers += (headers.empty() ? "" : "\r\n") + name + ": " + value;
    auto body = adopt(SHCreateMemStream(reinterpret_cast<BYTE const*>(response.body.data()),
        static_cast<UINT>(response.body.size())));
    ComPtr<ICoreWebView2WebResourceResponse> made;
    auto reason = wide_from_utf8(reason_of(response.status));
    auto header_text = wide_from_utf8(headers);
    HRESULT created = m_environment->CreateWebResourceResponse(body.Get(), static_cast<int>(response.status),
        reason.c_str(), header_text.c_str(), &made);
    // Without a response the page's request fails, which is all that is left to give it.
    if (SUCCEEDED(created))
        waiting.arguments->put_Response(made.Get());
    else
        report_failure("the bridge could not answer a request", com_error("CreateWebResourceResponse", created).message);
    waiting.deferral->Complete();
}

}
