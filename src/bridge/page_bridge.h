#pragma once

// The shell's side of the page bridge: each request is judged by the grant
// rules, and what passes is handed to the page-operation registry. Answers
// computed on a worker reach the page on the loop thread.

#include "permissions/bridge_key.h"
#include "permissions/grant_check.h"
#include "permissions/request_origin.h"
#include "bridge/bridge_endpoint.h"
#include "shell/page_operations.h"

#include <functional>

namespace tallygrove::shell {

// How the bridge reaches the loop thread; the GTK shell gives its dispatcher.
struct LoopAccess {
    std::function<bool()> on_loop_thread;
    // Queues a task for the loop thread; false (task dropped) once the loop has ended.
    std::function<bool(std::function<void()>)> post;
};


class PageBridge final : public BridgeEndpoint {
public:
    PageBridge(permissions::BridgeKey key, permissions::OriginRules origins, permissions::GrantCheck const& grant,
        PageOperationRegistry& operations, LoopAccess loop);

    BridgeAcceptance handle(BridgeCall call, BridgeReply reply) override;
    bool accepts_key(permissions::BridgeChannel channel, std::string_view key) override;
    void report_dropped(permissions::BridgeChannel channel) override;

    permissions::BridgeKey const& key() const { return m_key; }

private:
    void dispatch(permissions::Dispatch const& target, BridgeCall call, BridgeReply reply);
    void answer(BridgeReply reply, BridgeAnswer answer);

    permissions::BridgeKey m_key;
    permissions::OriginRules m_origins;
    permissions::GrantCheck const& m_grant;
    PageOperationRegistry& m_operations;
    LoopAccess m_loop;
};

// The bridge's own channel-data fetch: pages fetch what the native side has
// queued for them on a channel. Nothing in this program queues any, so each
// fetch names a channel that holds nothing.
[[nodiscard]] Result<void> register_channel_fetch(PageOperationRegistry& operations);

}
