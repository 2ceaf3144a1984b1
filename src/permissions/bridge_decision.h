#pragma once

// What the page bridge does with a request whose key was right and whose
// origin is known: refuse it with the text the page's call is rejected
// with, or hand it on.

#include "permissions/grant_check.h"
#include "permissions/request_origin.h"

#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace tallygrove::permissions {

// The operation through which a page fetches data that the native side has
// queued for it on a channel. It is the bridge's own plumbing, so it needs
// no grant, from any origin. Recognised only when sent exactly so.
inline constexpr std::string_view channel_fetch_operation = "plugin:bridge|fetch_channel_data";

struct Refusal {
    std::string text;
    bool operator==(Refusal const&) const = default;
};

struct Dispatch {
    enum class Target { Operation, ChannelFetch };
    Target target;
    // "plugin:MODULE|OPERATION"; anything the page sent after a second '|'
    // is dropped, so this is the name the operation was registered under.
    std::string full_name;
    bool operator==(Dispatch const&) const = default;
};

using Decision = std::variant<Refusal, Dispatch>;

// Whether a module took an operation under this full name. Only asked,
// never called: deciding must not run anything.
using OperationLookup = std::function<bool(std::string_view full_name)>;

// A namespaced name ("plugin:MODULE|OPERATION") goes on only when the grant
// admits it, and then only when a module offers the operation. Any other
// name is an application command, of which this program has none: from the
// program's own origin it is refused as unknown without a lookup, since the
// grant declares no application manifest; from any other origin it needs
// the grant first, like a namespaced name.
//
// A namespaced name without '|' names no operation; it is refused as not
// allowed before the grant is asked, so no grant entry can let it through.
Decision decide(std::string_view name, RequestOrigin const& origin, std::string_view window_label,
    std::string_view view_label, GrantCheck const& grant, OperationLookup const& has_operation);

}
