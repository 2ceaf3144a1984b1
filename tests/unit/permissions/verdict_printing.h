#pragma once

// Readable failure messages for the bridge's outcomes: GoogleTest finds
// these by argument-dependent lookup, so they live in the types' namespace.

#include "permissions/bridge_request.h"

#include <ostream>

namespace tallygrove::permissions {

inline void PrintTo(Refusal const& refusal, std::ostream* out) { *out << "Refusal \"" << refusal.text << '"'; }

inline void PrintTo(Dispatch const& dispatch, std::ostream* out)
{
    *out << (dispatch.target == Dispatch::Target::ChannelFetch ? "ChannelFetch " : "Operation ") << '"'
         << dispatch.full_name << '"';
}

inline void PrintTo(Dropped const&, std::ostream* out) { *out << "Dropped"; }

inline void PrintTo(OriginKind kind, std::ostream* out) { *out << (kind == OriginKind::Own ? "Own" : "Remote"); }

}
