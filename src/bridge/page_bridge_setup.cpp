#include "bridge/page_bridge_setup.h"

#include "platform/random_bytes.h"
#include "bridge/bridge_protocol.h"
#include "bridge/window_module.h"

#include <array>
#include <cstdint>

namespace tallygrove::shell {

Result<std::unique_ptr<PageBridge>> set_up_page_bridge(AppConfiguration const& configuration,
    permissions::GrantCheck const& grant, PageOperationRegistry& operations, LoopAccess loop,
    WindowServices& windows)
{
    // A new key every run: a page can learn nothing from an earlier one.
    std::array<std::uint8_t, 16> key_bytes {};
    if (auto drawn = fill_random(key_bytes); !drawn)
        return make_error("cannot make the page bridge's key: " + drawn.error().message);
    permissions::OriginRules origins {
        .frontend_address = configuration.build.frontend_address,
        .custom_protocols = { bridge_scheme },
    };
    auto bridge = std::make_unique<PageBridge>(permissions::BridgeKey::from_bytes(key_bytes), std::move(origins),
        grant, operations, std::move(loop));
    if (auto fetch = register_channel_fetch(operations); !fetch)
        return fetch.error();
    if (auto module = register_window_module(operations, windows); !module)
        return module.error();
    return bridge;
}

}
