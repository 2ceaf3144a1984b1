// Page operations on the registry's workers race with tracking on the loop
// thread. Under ThreadSanitizer this must show no race, the watchdog must
// see no deadlock, and the two sides must really have overlapped.

#include "loop_window.h"
#include "placement/placement_file_reader.h"
#include "placement/placement_memory.h"
#include "placement/window_state_operations.h"
#include "simulated_loop.h"
#include "temporary_folder.h"
#include "watchdog.h"

#include <cstdio>
#include <cstdlib>

using namespace tallygrove;
using namespace tallygrove::placement;
using namespace tallygrove::stress;
using Json = nlohmann::json;

namespace {

// The kinds of operation repeat every four numbers, so 600 gives 300 saves and 300 restores.
constexpr int operations_to_run = 600;
constexpr int operations_in_flight = 2;

// Cases 0 and 1 are sent as saves and the other two as restores, so this switch and the choice of
// name in submit must change together. Case 2 alternates the window: operation 2 asks for "main",
// 6 for "side", 10 for "main" again.
Json arguments_for(int operation)
{
    switch (operation % 4) {
    case 0:
        return Json::object();
    case 1:
        return Json { { "flags", 0 } };
    case 2:
        return Json { { "label", operation % 8 < 4 ? "main" : "side" } };
    default:
        return Json { { "label", "main" }, { "flags", 3 } };
    }
}

}

int main()
{
    testing::TemporaryFolder folder;
    // The services and windows keep a reference to this variable, so no window call may be made
    // until it points at the running loop.
    SimulatedLoop* loop = nullptr;
    LoopServices services(loop);
    std::vector<std::shared_ptr<LoopWindow>> windows { services.add("main"), services.add("side") };
    PlacementSettings settings;
    settings.identifier = "stress";
    settings.roaming_folder = [&folder] { return std::optional(folder.path()); };
    PlacementMemory memory(settings, services);
    memory.load();

    std::atomic<std::uint64_t> progress { 0 };
    std::atomic<int> running { 0 };
    std::atomic<bool> tracking { false };
    // Plain integers are enough here: only the loop thread writes them, and main reads them after
    // stop() has joined that thread.
    std::uint64_t events = 0;
    std::uint64_t events_during_operations = 0;

    // The window system's own events: moves, resizes and close requests.
    SimulatedLoop simulated([&] {
        if (!tracking)
            return;
        // The window is picked before the increment and the kind of event after it. With two
        // windows and three kinds, six rounds cover each pairing once: the first round resizes
        // "main" to 401 by 300, the second sends "side" a close request.
        auto& window = *windows[events % windows.size()];
        auto& state = window.state_on_loop();
        ++events;
        if (running > 0)
            ++events_during_operations;
        switch (events % 3) {
        case 0:
            state.position = { static_cast<std::int32_t>(events % 1000), 7 };
            memory.on_window_event(window, shell::Moved { state.position });
            break;
        case 1:
            state.size = { static_cast<std::uint32_t>(400 + events % 500), 300 };
            memory.on_window_event(window, shell::Resized { state.size });
            break;
        default:
            memory.on_window_event(window, shell::CloseRequested {});
        }
        ++progress;
    });
    // The loop thread is already running by now, but its callback returns early while tracking is
    // false, so it does not use the pointer before this line.
    loop = &simulated;

    // Posted rather than called, so that the work runs on the loop thread, where window calls are
    // answered directly instead of being queued.
    for (auto& window : windows)
        simulated.post([&memory, window] { static_cast<void>(memory.on_window_created(*window)); });
    tracking = true;

    shell::PageOperationRegistry registry(shell::PagePoolLimits { 2, 16 });
    if (!register_window_state_operations(registry, memory, services)) {
        std::fprintf(stderr, "could not register the operations\n");
        return 1;
    }

    std::mutex finished_lock;
    std::condition_variable all_answered;
    int answered = 0;
    int failures = 0;
    std::atomic<int> next { 0 };
    // Each answer submits the next operation, so the two calls below start two chains that keep
    // two operations in flight until the numbers run out. The callbacks refer to submit itself and
    // to the locals above, which must all outlive the last answer.
    std::function<void()> submit = [&] {
        int operation = next++;
        if (operation >= operations_to_run)
            return;
        std::string name = operation % 4 < 2 ? "save_window_state" : "restore_state";
        ++running;
        registry.call("plugin:window-state|" + name, arguments_for(operation), [&](shell::PageAnswer answer) {
            --running;
            ++progress;
            {
                // The lock is released before submit() runs, so an answer delivered from inside
                // registry.call() would not try to take it a second time.
                std::lock_guard guard(finished_lock);
                ++answered;
                failures += answer.ok() ? 0 : 1;
            }
            all_answered.notify_one();
            submit();
        });
    };
    {
        // The block limits the watch to the operations: the watchdog is ended and joined before
        // the shutdown below begins.
        Watchdog watchdog(progress, std::chrono::seconds(30));
        for (int slot = 0; slot < operations_in_flight; ++slot)
            submit();
        std::unique_lock guard(finished_lock);
        // The predicate also covers the case where the last answer came before this wait began.
        all_answered.wait(guard, [&] { return answered == operations_to_run; });
    }
    // The registry goes first, while the loop still serves calls. A worker whose window call was
    // queued after the loop had ended would wait for its answer forever.
    registry.shut_down();
    tracking = false;
    simulated.stop();

    std::uint64_t carried = simulated.calls_from_other_threads();
    auto file = folder.path() / "stress" / ".window-state.json";
    auto written = read_placement_file(testing::read_file(file));
    std::printf("operations %d (failed %d), tracking events %llu, of them during operations %llu, window calls "
                "carried to the loop %llu\n",
        answered, failures, static_cast<unsigned long long>(events),
        static_cast<unsigned long long>(events_during_operations), static_cast<unsigned long long>(carried));
    if (failures != 0 || !written || written.value().size() != 2) {
        std::fprintf(stderr, "an operation failed or the file does not hold both windows\n");
        return 1;
    }
    // A run in which the two sides hardly met would pass without proving anything, so too little
    // overlap counts as a failure.
    if (events_during_operations < 100 || carried < 1000) {
        std::fprintf(stderr, "the operations and the tracking did not overlap enough to test anything\n");
        return 1;
    }
    return 0;
}
