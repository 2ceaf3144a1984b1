#pragma once

// The page bridge's two channels on one WebView2 view. Messages come from
// the top document and from every frame, nested ones included, each with
// the engine's own Source of the sending document as its origin; the answer
// goes back to the frame that asked. Requests to our scheme, from every
// source kind, go to the neutral protocol handler and come back as the
// engine's responses. Loop thread only.

#include "bridge/bridge_endpoint.h"
#include "bridge/bridge_protocol.h"
#include "engines/webview2/webview2_pending.h"
#include "engines/webview2/webview2_sdk.h"
#include "shell/engine.h"

#include <map>
#include <memory>
#include <string>

namespace tallygrove::shell {

class WebView2Bridge {
public:
    [[nodiscard]] static Result<std::unique_ptr<WebView2Bridge>> attach(ComPtr<ICoreWebView2> webview,
        ComPtr<ICoreWebView2Environment> environment, ViewIdentity identity, BridgeEndpoint& endpoint);
    ~WebView2Bridge();
    WebView2Bridge(WebView2Bridge const&) = delete;
    WebView2Bridge& operator=(WebView2Bridge const&) = delete;

    // Where an answer goes: the top document, or a frame.
    struct Sender {
        ComPtr<ICoreWebView2> top;
        ComPtr<ICoreWebView2Frame2> frame;
    };

private:
    WebView2Bridge(ComPtr<ICoreWebView2> webview, ComPtr<ICoreWebView2Environment> environment,
        ViewIdentity identity, BridgeEndpoint& endpoint);
    Result<void> connect();
    static auto frame_watcher(std::weak_ptr<WebView2Bridge*> weak);
    void watch_frame(ICoreWebView2Frame* frame);
    void forget_frame(ICoreWebView2Frame* frame);
    HRESULT take_message(Sender sender, ICoreWebView2WebMessageReceivedEventArgs* arguments);
    HRESULT take_request(ICoreWebView2WebResourceRequestedEventArgs* arguments);

    struct WatchedFrame {
        ComPtr<ICoreWebView2Frame2> frame;
        EventRegistrationToken message {};
        EventRegistrationToken destroyed {};
        std::optional<EventRegistrationToken> children;
    };
    struct WaitingRequest {
        ComPtr<ICoreWebView2WebResourceRequestedEventArgs> arguments;
        ComPtr<ICoreWebView2Deferral> deferral;
    };
    void respond(WaitingRequest const& waiting, ProtocolResponse const& response);

    ComPtr<ICoreWebView2> m_webview;
    ComPtr<ICoreWebView2Environment> m_environment;
    ViewIdentity m_identity;
    BridgeEndpoint& m_endpoint;
    EventRegistrationToken m_message_token {};
    EventRegistrationToken m_request_token {};
    std::optional<EventRegistrationToken> m_frame_token;
    std::map<ICoreWebView2Frame*, WatchedFrame> m_frames;
    std::shared_ptr<PendingTable<Sender>> m_waiting_messages { PendingTable<Sender>::create() };
    std::shared_ptr<PendingTable<WaitingRequest>> m_waiting_requests { PendingTable<WaitingRequest>::create() };
    // Handlers reach the bridge through this, weakly.
    std::shared_ptr<WebView2Bridge*> m_self { std::make_shared<WebView2Bridge*>(this) };
};

}
