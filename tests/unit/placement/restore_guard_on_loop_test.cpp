// The loop thread never waits for the restore guard. A restore that a page
// asked for holds the guard on a worker while its window calls wait for the
// loop thread; a loop thread that waited for the guard in turn would never
// serve them. The loop's own restore steps skip instead, as tracking does.

#include "fake_window.h"
#include "placement/placement_memory.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>

using namespace tallygrove;
using namespace tallygrove::placement;
using namespace tallygrove::placement::testing;

namespace {

// Only bounds the hang of a loop side that waits for the guard: the holder
// lets go then, so that the test ends and can tell that it waited.
constexpr auto hang_bound = std::chrono::seconds(20);

// Holds the guard on a thread of its own, as a worker's restore does while
// its window calls wait for the loop, until the loop side is done.
class GuardHeldByAWorker {
public:
    explicit GuardHeldByAWorker(RestoreGuard& guard)
        : m_worker([this, &guard] { hold_until_the_loop_is_done(guard); })
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_holding; });
    }
    ~GuardHeldByAWorker()
    {
        loop_is_done();
        m_worker.join();
    }
    GuardHeldByAWorker(GuardHeldByAWorker const&) = delete;
    GuardHeldByAWorker& operator=(GuardHeldByAWorker const&) = delete;

    void loop_is_done()
    {
        {
            std::lock_guard lock(m_lock);
            m_loop_done = true;
        }
        m_changed.notify_all();
    }

    // True when the worker had to let go before the loop side was done: the
    // loop side was waiting for the guard.
    bool loop_waited_for_the_guard()
    {
        std::lock_guard lock(m_lock);
        return m_gave_up;
    }

private:
    void hold_until_the_loop_is_done(RestoreGuard& guard)
    {
        auto held = guard.hold();
        std::unique_lock lock(m_lock);
        m_holding = true;
        m_changed.notify_all();
        if (!m_changed.wait_for(lock, hang_bound, [this] { return m_loop_done; }))
            m_gave_up = true;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_holding { false };
    bool m_loop_done { false };
    bool m_gave_up { false };
    std::thread m_worker;
};

PlacementRecord const saved { 1000, 700, 300, 200, 250, 150, false, true, true, false };

PlacementSettings settings()
{
    PlacementSettings settings;
    settings.identifier = "com.quorvex.tallygrove";
    return settings;
}

struct LoopRestoreCase {
    char const* rule;
    std::optional<PlacementRecord> stored;
    // The record the label has once the created hook has run.
    PlacementRecord after;
};

}

TEST(RestoreGuardOnTheLoop, TheCreatedHookSkipsItsRestoreButStillEnsuresARecordAndTracks)
{
    LoopRestoreCase const cases[] = {
        { "no record: no first capture, the empty record is ensured", std::nullopt, PlacementRecord {} },
        { "usable record: left as it is, not applied", saved, saved },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.rule);
        FakeServices services;
        PlacementMemory memory(settings(), services);
        if (row.stored)
            memory.cache().replace_all({ { "main", *row.stored } });
        auto window = services.open("main");

        std::optional<RestoreOutcome> outcome;
        {
            GuardHeldByAWorker worker(memory.restore_guard());
            outcome = memory.on_window_created(*window);
            worker.loop_is_done();
            EXPECT_FALSE(worker.loop_waited_for_the_guard());
        }

        EXPECT_EQ(outcome->kind, RestoreOutcome::Kind::Skipped);
        EXPECT_TRUE(outcome->result().ok());
        EXPECT_TRUE(window->calls().empty());
        EXPECT_EQ(memory.cache().find("main"), row.after);
        // Tracking has started: once the other restore is over, a move counts.
        memory.on_window_event(*window, shell::Moved { { 7, 8 } });
        EXPECT_EQ(memory.cache().find("main")->x, 7);
    }
}

TEST(RestoreGuardOnTheLoop, PlacingBeforeShowingSkipsWhileAnotherRestoreHoldsTheGuard)
{
    FakeServices services;
    PlacementMemory memory(settings(), services);
    memory.cache().replace_all({ { "main", saved } });
    auto window = services.open("main");

    std::optional<RestoreOutcome> outcome;
    {
        GuardHeldByAWorker worker(memory.restore_guard());
        outcome = memory.on_window_prepared(*window);
        worker.loop_is_done();
        EXPECT_FALSE(worker.loop_waited_for_the_guard());
    }

    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->kind, RestoreOutcome::Kind::Skipped);
    EXPECT_TRUE(window->calls().empty());
    EXPECT_EQ(memory.cache().find("main"), saved);
}

TEST(RestoreGuardOnTheLoop, WithTheGuardFreeTheLoopsStepsRunAsBefore)
{
    // Control: the same steps with nobody holding the guard apply the record.
    FakeServices services;
    PlacementMemory memory(settings(), services);
    memory.cache().replace_all({ { "main", saved } });
    auto window = services.open("main");

    auto prepared = memory.on_window_prepared(*window);
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->kind, RestoreOutcome::Kind::AppliedRecord);
    EXPECT_EQ(memory.on_window_created(*window).kind, RestoreOutcome::Kind::AppliedRecord);
    EXPECT_EQ(window->state().position, (shell::PhysicalPosition { 300, 200 }));
}
