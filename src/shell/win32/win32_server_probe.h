#pragma once

// Asks in the background whether the server of an address answers at all,
// before the address is loaded into the view again: WinHTTP connects through
// the system's proxy settings, as the engine does, shakes hands for https,
// and sends a HEAD request for the address. A certificate that does not hold
// is an answer too: the engine's own check then shows it. So a try that
// fails leaves our page where it is, with the keyboard where the user left
// it, and only a try that can succeed replaces it.

#include "navigation/load_failure_pages.h"
#include "shell/win32/win32_loop_dispatcher.h"

#include <functional>
#include <memory>
#include <string>

namespace tallygrove::shell {

struct ProbeAnswer {
    bool answered { false };
    // When it did not: why, in the page's terms, and WinHTTP's own code.
    UnreachableCause cause { UnreachableCause::Other };
    std::string message {};
};

// WinHTTP's error for a request that failed, in the page's terms.
ProbeAnswer read_probe_error(unsigned long error);

class ServerProbe {
public:
    // `done` runs on the loop thread, unless the probe is gone by then.
    [[nodiscard]] static Result<std::unique_ptr<ServerProbe>> start(std::string const& address,
        std::shared_ptr<LoopDispatcher> const& dispatcher, std::function<void(ProbeAnswer)> done);
    // Forgets the answer. The request ends by itself within its timeouts.
    ~ServerProbe() = default;
    ServerProbe(ServerProbe const&) = delete;
    ServerProbe& operator=(ServerProbe const&) = delete;

private:
    ServerProbe() = default;
    std::shared_ptr<std::function<void(ProbeAnswer)>> m_done;
};

}
