#pragma once

// Hears Windows say that the machine's addresses changed: a network came,
// went or changed. Winsock's SIO_ADDRESS_LIST_CHANGE, for IPv4 and for IPv6,
// is waited for on a thread of the watch's own, and each change reaches the
// loop thread through the dispatcher; changes that come while one waits for
// the loop are one.
//
// NotifyAddrChange says the same for IPv4 alone, and the network list
// manager's events say it in COM; Wine 8 implements neither (both are stubs
// that never report), while it completes SIO_ADDRESS_LIST_CHANGE from the
// kernel's own address changes, so the program runs under test what it runs
// on Windows.

#include "base/result.h"
#include "shell/win32/win32_loop_dispatcher.h"

#include <functional>
#include <memory>
#include <thread>

namespace tallygrove::shell {

class NetworkWatch {
public:
    // `changed` runs on the loop thread after a change, as long as the watch
    // lives. Loop thread.
    [[nodiscard]] static Result<std::unique_ptr<NetworkWatch>> start(std::shared_ptr<LoopDispatcher> dispatcher,
        std::function<void()> changed);
    // Stops the thread and waits for it.
    ~NetworkWatch();
    NetworkWatch(NetworkWatch const&) = delete;
    NetworkWatch& operator=(NetworkWatch const&) = delete;

    struct Listener;

private:
    NetworkWatch() = default;

    std::shared_ptr<Listener> m_listener;
    HANDLE m_stop { nullptr };
    std::thread m_thread;
};

}
