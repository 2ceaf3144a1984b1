#pragma once

// Engine objects that wait for an answer computed elsewhere: the answer's
// function carries a ticket, never the objects, since it may be let go of
// on a worker and they may only be released on the loop thread. An answer
// that comes after the view went finds its table gone and does nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace tallygrove::shell {

template<typename Value>
class PendingTable : public std::enable_shared_from_this<PendingTable<Value>> {
public:
    struct Ticket {
        std::weak_ptr<PendingTable> table;
        std::uint64_t id { 0 };

        // Loop thread only. Nothing when the table or the entry is gone.
        std::optional<Value> redeem() const
        {
            auto owner = table.lock();
            if (!owner)
                return std::nullopt;
            auto found = owner->m_waiting.find(id);
            if (found == owner->m_waiting.end())
                return std::nullopt;
            auto value = std::move(found->second);
            owner->m_waiting.erase(found);
            return value;
        }
    };

    static std::shared_ptr<PendingTable> create() { return std::shared_ptr<PendingTable>(new PendingTable()); }

    // Loop thread only.
    Ticket hold(Value value)
    {
        auto id = ++m_last_id;
        m_waiting.emplace(id, std::move(value));
        return Ticket { this->weak_from_this(), id };
    }

private:
    PendingTable() = default;
    std::uint64_t m_last_id { 0 };
    std::map<std::uint64_t, Value> m_waiting;
};

}
