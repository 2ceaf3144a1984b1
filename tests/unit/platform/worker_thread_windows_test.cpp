// The configuration worker on Windows: a thread of its own with the whole
// stack it asks for, which Windows would otherwise give as 1 MiB.

#include "platform/worker_thread.h"

#include <gtest/gtest.h>
#include <windows.h>

using namespace tallygrove;

namespace {

constexpr std::size_t eight_mib = 8 * 1024 * 1024;

// The size of the calling thread's stack reservation.
std::size_t stack_reservation()
{
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return static_cast<std::size_t>(high - low);
}

// Touches `depth` KiB of stack, one frame per KiB, so that a stack smaller
// than that ends the process instead of returning.
[[gnu::noinline]] std::size_t use_stack(std::size_t depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == 0)
        return frame[0];
    return use_stack(depth - 1) + frame[0];
}

}

TEST(WorkerThreadOnWindows, ReservesTheStackItAsksFor)
{
    std::size_t reserved = 0;
    std::size_t used = 0;
    ASSERT_TRUE(run_on_worker_thread({ "config-builder", eight_mib }, [&] {
        reserved = stack_reservation();
        // Seven of the eight mebibytes: more than the 1 MiB a thread gets
        // by default, which would not come back from this.
        used = use_stack(7 * 1024);
    }).ok());
    EXPECT_GE(reserved, eight_mib);
    EXPECT_GT(used, 0u);
}

TEST(WorkerThreadOnWindows, ReportsAThreadThatCannotStartWithoutRunningTheBody)
{
    bool ran = false;
    // No stack reservation on Windows can be this large.
    auto started = run_on_worker_thread({ "too-big", std::size_t(1) << 46 }, [&] { ran = true; });
    ASSERT_FALSE(started.ok());
    EXPECT_FALSE(ran);
    EXPECT_NE(started.error().message.find("too large"), std::string::npos) << started.error().message;
}
