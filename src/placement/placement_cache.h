#pragma once

// The process's one table of placements, and the guard a restore holds.
//
// Every read and write of the table happens under its lock, and the lock is
// only reachable through `with_records`. Whoever holds it must never wait
// for the event-loop thread: that thread takes the same lock in its
// tracking handlers. So nothing that talks to a window is ever called from
// inside `with_records`.

#include "placement/placement_record.h"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace tallygrove::placement {

using PlacementTable = std::unordered_map<std::string, PlacementRecord>;

class PlacementCache {
public:
    PlacementCache() = default;
    PlacementCache(PlacementCache const&) = delete;
    PlacementCache& operator=(PlacementCache const&) = delete;

    // Runs `body` on the table with the lock held.
    template<typename Body>
    decltype(auto) with_records(Body&& body)
    {
        std::lock_guard guard(m_records_lock);
        return std::forward<Body>(body)(m_records);
    }

    std::optional<PlacementRecord> find(std::string const& label)
    {
        return with_records([&](PlacementTable& records) -> std::optional<PlacementRecord> {
            auto found = records.find(label);
            if (found == records.end())
                return std::nullopt;
            return found->second;
        });
    }

    PlacementTable snapshot()
    {
        return with_records([](PlacementTable& records) { return records; });
    }

    void replace_all(PlacementTable records)
    {
        with_records([&](PlacementTable& current) { current = std::move(records); });
    }

private:
    std::mutex m_records_lock;
    PlacementTable m_records;
};

// Held by a restore from its first step to its last. Only a restore that a
// page asked for, on a worker, waits for it; it may then wait for the loop
// thread while holding it. So the loop thread never waits for it: its own
// restore steps only try to take it and skip when it is held, and move and
// resize tracking only test it and drop their event while it is held.
class RestoreGuard {
public:
    class Held {
    public:
        explicit Held(std::unique_lock<std::mutex> taken)
            : m_lock(std::move(taken))
        {
        }

    private:
        std::unique_lock<std::mutex> m_lock;
    };

    // Waits until the guard is free. Never on the loop thread.
    [[nodiscard]] Held hold() { return Held(std::unique_lock(m_restore_lock)); }

    // Takes the guard if it is free right now; empty when it is held.
    [[nodiscard]] std::optional<Held> try_hold()
    {
        std::unique_lock attempt(m_restore_lock, std::try_to_lock);
        if (!attempt.owns_lock())
            return std::nullopt;
        return Held(std::move(attempt));
    }

    // True when a restore runs right now. Takes and releases at once.
    bool is_held()
    {
        std::unique_lock attempt(m_restore_lock, std::try_to_lock);
        return !attempt.owns_lock();
    }

private:
    std::mutex m_restore_lock;
};

}
