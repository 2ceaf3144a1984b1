#pragma once

// The page bridge of one run, as every backend sets it up before its
// extensions start: a key drawn afresh, the origin rules of the hosted
// application, and the operations that the shell itself offers pages.

#include "base/result.h"
#include "config/app_configuration.h"
#include "permissions/grant_check.h"
#include "bridge/page_bridge.h"
#include "shell/page_operations.h"
#include "shell/window_services.h"

#include <memory>

namespace tallygrove::shell {

// How the bridge reaches a backend's loop: through its dispatcher, which
// the access keeps alive.
template<typename Dispatcher>
LoopAccess loop_access_of(std::shared_ptr<Dispatcher> dispatcher)
{
    return {
        .on_loop_thread = [dispatcher] { return dispatcher->on_loop_thread(); },
        .post = [dispatcher](std::function<void()> task) { return dispatcher->post_task(std::move(task)); },
    };
}

[[nodiscard]] Result<std::unique_ptr<PageBridge>> set_up_page_bridge(AppConfiguration const& configuration,
    permissions::GrantCheck const& grant, PageOperationRegistry& operations, LoopAccess loop,
    WindowServices& windows);

}
