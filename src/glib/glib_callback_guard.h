#pragma once

// GTK and GLib call our signal handlers and sources through C frames that
// cannot pass an exception on. Each handler's body runs under this guard: a
// throw is reported on standard error and the handler returns normally.

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"

#include <string>
#include <utility>

namespace tallygrove::shell {

template<typename Body>
void guard_callback(char const* what, Body&& body) noexcept
{
    if (auto failure = run_guarded(std::forward<Body>(body)))
        run_guarded([&] { report_failure(std::string(what) + " failed", *failure); });
}

}
