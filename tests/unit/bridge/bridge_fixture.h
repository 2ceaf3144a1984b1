#pragma once

// A page bridge over a real registry, with the loop thread stood in for by a
// queue that the test runs by hand.

#include "permissions/grant_check.h"
#include "bridge/page_bridge.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace tallygrove::shell::testing {

inline constexpr char hosted_origin[] = "https://localhost:8443";

inline permissions::BridgeKey test_key()
{
    std::array<std::uint8_t, 16> bytes {};
    for (std::size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<std::uint8_t>(index * 17 + 3);
    return permissions::BridgeKey::from_bytes(bytes);
}

// Lets the hosted origin call every operation of the namespace "ns".
inline permissions::PermissionGrant grant_for(std::vector<std::string> const& names)
{
    permissions::PermissionGrant grant;
    for (auto const& name : names)
        grant.allowed_operations[name].push_back(permissions::GrantEntry {
            .origin = { permissions::OriginKind::Own, {} },
            .window_patterns = { "*" },
            .view_patterns = { "*" },
            .scope = std::nullopt,
        });
    return grant;
}

class FakeLoop {
public:
    LoopAccess access()
    {
        return {
            .on_loop_thread = [this] { return std::this_thread::get_id() == m_thread; },
            .post = [this](std::function<void()> task) {
                std::lock_guard guard(m_lock);
                if (m_ended) {
                    ++m_refused;
                    m_changed.notify_all();
                    return false;
                }
                m_tasks.push_back(std::move(task));
                m_changed.notify_all();
                return true;
            },
        };
    }

    // Waits for one posted task and runs it here, as the loop would.
    bool run_one(std::chrono::milliseconds patience = std::chrono::seconds(10))
    {
        std::function<void()> task;
        {
            std::unique_lock guard(m_lock);
            if (!m_changed.wait_for(guard, patience, [this] { return !m_tasks.empty(); }))
                return false;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
        return true;
    }

    void end()
    {
        std::lock_guard guard(m_lock);
        m_ended = true;
    }

    // Waits until `count` posts have been refused since the loop ended.
    bool wait_refused(int count, std::chrono::milliseconds patience = std::chrono::seconds(10))
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, patience, [&] { return m_refused >= count; });
    }

    std::size_t queued()
    {
        std::lock_guard guard(m_lock);
        return m_tasks.size();
    }

private:
    std::thread::id m_thread { std::this_thread::get_id() };
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    bool m_ended { false };
    int m_refused { 0 };
};

// Records the one answer a request may get.
struct AnswerSlot {
    std::optional<BridgeAnswer> answer;
    int calls { 0 };
    BridgeReply reply()
    {
        return [this](BridgeAnswer given) {
            ++calls;
            answer = std::move(given);
        };
    }
};

inline BridgeCall message_call(std::string key, std::string name, std::string origin = hosted_origin,
    std::string arguments = "{}")
{
    BridgeCall call;
    call.request = permissions::BridgeRequest {
        .channel = permissions::BridgeChannel::Message,
        .key = std::move(key),
        .name = std::move(name),
        .origin = { permissions::OfferedOrigin::State::Present, std::move(origin) },
        .window_label = "main",
        .view_label = "main",
    };
    call.arguments = { BridgeArguments::Form::Json, std::move(arguments), nullptr };
    return call;
}

inline permissions::OriginRules hosted_rules()
{
    return { .frontend_address = Url::parse("https://localhost:8443/").value(), .custom_protocols = { "tallygrove-bridge" } };
}

}
