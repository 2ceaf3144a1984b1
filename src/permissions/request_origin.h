#pragma once

// Whether a request that reaches the page bridge comes from one of the
// program's own pages or from some other site shown in the window. The
// answer decides which grant entries can admit the request, and how an
// application command is refused.

#include "permissions/permission_grant.h"
#include "url/url.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallygrove::permissions {

struct RequestOrigin {
    OriginKind kind { OriginKind::Remote };
    // The serialised origin ("https://host:port"), "null" when the origin is
    // opaque or the address did not parse.
    std::string address;
};

// The host of the shell's internal asset address. Nothing is served there:
// the name only lets the rule for the shell's own addresses be written the
// same way whatever the shell later serves. ".localhost" names never leave
// the machine, so no outside site can claim it.
inline constexpr std::string_view internal_asset_host = "tallygrove.localhost";

struct OriginRules {
    // The address whose origin counts as the program's own: the hosted
    // application's. Without one, the internal asset address stands in.
    std::optional<Url> frontend_address;
    // Names of the custom protocols that the shell registers; a page at
    // "http(s)://NAME.localhost" counts as the program's own.
    std::vector<std::string> custom_protocols;
};

// Classifies the address of a request: a document's address, or the text of
// an Origin header. The address goes through the URL parser first, so its
// default port, the case of its scheme and host, IPv4 shorthand and
// international domain names are all normalised before anything compares
// them.
//
// Only an address whose own scheme is http, https, ws or wss can be the
// program's own. Every other scheme is remote, blob: included: a blob
// document's origin is that of the page that made it, but its content is
// whatever a script put there, and the address alone does not say whether
// it was shown in a sandbox with an opaque origin.
//
// The rules for the internal asset address and for custom protocols compare
// with "https" when the request's scheme is https and with "http" otherwise,
// so a ws or wss request never meets them: ws and wss are the program's own
// only when the front-end address itself is ws or wss with the same host and
// port.
RequestOrigin classify_origin(std::string_view raw_address, OriginRules const& rules);

}
