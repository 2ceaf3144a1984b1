// Positive control for the stress test's watchdog: a double of the core
// that asks a window a question while it holds the cache lock, exactly
// when the loop thread reaches for that lock in a tracking handler. The
// two wait for each other; the watchdog must report it.

#include "loop_window.h"
#include "placement/placement_memory.h"
#include "simulated_loop.h"
#include "watchdog.h"

#include <cstdio>

using namespace tallygrove;
using namespace tallygrove::placement;
using namespace tallygrove::stress;

int main()
{
    SimulatedLoop* loop = nullptr;
    LoopServices services(loop);
    auto window = services.add("main");
    PlacementSettings settings;
    settings.roaming_folder = [] { return std::optional<std::filesystem::path>(); };
    PlacementMemory memory(settings, services);

    std::atomic<std::uint64_t> progress { 0 };
    std::atomic<bool> tracking { false };
    std::atomic<bool> loop_reaching_for_lock { false };
    SimulatedLoop simulated([&] {
        if (!tracking)
            return;
        loop_reaching_for_lock = true;
        memory.on_window_event(*window, shell::Moved { { 1, 2 } });
        ++progress;
    });
    loop = &simulated;
    simulated.post([&] { static_cast<void>(memory.on_window_created(*window)); });
    tracking = true;

    Watchdog watchdog(progress, std::chrono::seconds(3));
    std::thread worker([&] {
        // The fault under control: a window query inside the cache lock.
        memory.cache().with_records([&](PlacementTable&) {
            while (!loop_reaching_for_lock)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            static_cast<void>(window->is_visible());
        });
    });
    worker.join();
    std::printf("no deadlock: the control did not reproduce the fault\n");
    return 0;
}
