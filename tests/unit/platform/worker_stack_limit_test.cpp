// Run by CTest under `ulimit -s 1024` only: the default stack then shrinks to
// 1 MiB, and only an explicitly sized one stays at 8 MiB.

#include "platform/worker_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

using namespace tallygrove;

namespace {

std::size_t current_stack_size()
{
    pthread_attr_t attributes;
    EXPECT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

}

TEST(WorkerThreadUnderSmallStackLimit, KeepsItsEightMebibyteStack)
{
    constexpr std::size_t eight_mib = 8 * 1024 * 1024;
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
    ASSERT_EQ(limit.rlim_cur, rlim_t(1024 * 1024)) << "run this under ulimit -s 1024";

    std::size_t default_size = 0;
    std::thread([&] { default_size = current_stack_size(); }).join();
    EXPECT_EQ(default_size, std::size_t(1024 * 1024)) << "the limit did not reach new threads";

    std::size_t worker_size = 0;
    ASSERT_TRUE(run_on_worker_thread({ "config-builder", eight_mib }, [&] { worker_size = current_stack_size(); }).ok());
    EXPECT_EQ(worker_size, eight_mib);
}
