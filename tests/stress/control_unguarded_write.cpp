// Positive control for the stress test under ThreadSanitizer: a double of
// move tracking that keeps a pointer into the table and writes through it
// after the cache lock is released, while a worker saves. ThreadSanitizer
// must report the race.

#include "loop_window.h"
#include "placement/placement_memory.h"
#include "simulated_loop.h"
#include "temporary_folder.h"

#include <cstdio>
#include <thread>

using namespace tallygrove;
using namespace tallygrove::placement;
using namespace tallygrove::stress;

int main()
{
    testing::TemporaryFolder folder;
    SimulatedLoop* loop = nullptr;
    LoopServices services(loop);
    auto window = services.add("main");
    PlacementSettings settings;
    settings.identifier = "control";
    settings.roaming_folder = [&folder] { return std::optional(folder.path()); };
    PlacementMemory memory(settings, services);
    memory.cache().replace_all({ { "main", PlacementRecord {} } });

    SimulatedLoop simulated({});
    loop = &simulated;
    std::atomic<bool> stop { false };
    std::thread saver([&] {
        while (!stop)
            static_cast<void>(memory.save(PlacementMask(0), FlushToDisk::No));
    });
    for (std::int32_t move = 0; move < 2000; ++move) {
        // The fault under control: the write happens outside the lock.
        PlacementRecord* record = memory.cache().with_records([](PlacementTable& records) { return &records["main"]; });
        record->x = move;
    }
    stop = true;
    saver.join();
    std::printf("finished without a report unless ThreadSanitizer saw the race\n");
    return 0;
}
