#pragma once

// Engine objects that wait for a bridge answer (a page's message, a request
// to our scheme). They may only be touched on the loop thread, while the
// answer may be computed on a worker; so the answer carries a ticket, which
// is safe to let go of anywhere, and the object stays here until the answer
// comes back to the loop thread. An answer whose table is gone (the view or
// the engine ended first) finds nothing and is dropped.

#include "glib/glib_handles.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace tallygrove::shell {

template<typename T>
class PendingReplies : public std::enable_shared_from_this<PendingReplies<T>> {
public:
    struct Ticket {
        std::weak_ptr<PendingReplies> table;
        std::uint64_t id { 0 };

        // Loop thread only. Empty when the table or the entry is gone.
        GObjectHandle<T> redeem() const
        {
            auto owner = table.lock();
            if (!owner)
                return nullptr;
            return owner->take(id);
        }
    };

    static std::shared_ptr<PendingReplies> create() { return std::shared_ptr<PendingReplies>(new PendingReplies()); }

    // Loop thread only.
    Ticket hold(GObjectHandle<T> object)
    {
        auto id = ++m_last_id;
        m_waiting.emplace(id, std::move(object));
        return Ticket { this->weak_from_this(), id };
    }

private:
    PendingReplies() = default;

    GObjectHandle<T> take(std::uint64_t id)
    {
        auto found = m_waiting.find(id);
        if (found == m_waiting.end())
            return nullptr;
        auto object = std::move(found->second);
        m_waiting.erase(found);
        return object;
    }

    std::uint64_t m_last_id { 0 };
    std::unordered_map<std::uint64_t, GObjectHandle<T>> m_waiting;
};

}
