#pragma once

#include <cstddef>

namespace tallygrove::shell {

// Requests whose arguments, as JSON text, are longer than this go over the
// protocol channel, and so do binary ones; the rest go as messages. Messages
// are the quicker round trip, but each is copied whole through the engine's
// message passing more than once, which a request body is not.
inline constexpr std::size_t message_channel_limit = 64 * 1024;

// The largest protocol-channel body the program takes in; a larger one is
// refused once the call is dispatched, and never read past this.
inline constexpr std::size_t largest_protocol_body = 256u * 1024 * 1024;

}
