#pragma once

// The page bridge's bootstrap script on WebView2, added to every document
// before its own scripts run. It gives each frame the same bridge as on
// Linux, `__TALLYGROVE_BRIDGE__.invoke(name, args)`, over the engine's
// message channel, and over our scheme for large and binary arguments.
//
// WebView2 has no isolated script world: the script, and the key with it,
// live in the page's own world. What protects the program anyway is that
// the host decides: a message's origin is the engine's Source of the
// sending document, the Origin header that of the requesting one, and the
// grant is checked in the program; nothing in the message itself is trusted
// but the key.

#include <cstddef>
#include <string>

namespace tallygrove::shell {

std::string bridge_bootstrap_script(std::string const& key, std::string const& protocol_address,
    std::size_t message_limit);

}
