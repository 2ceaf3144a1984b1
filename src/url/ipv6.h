#pragma once

// IPv6 addresses in hosts ("[...]"). Parsing and serialising both follow the
// URL Standard, so one address has exactly one spelling in an href (lower-case
// hex, longest zero run compressed) and origins compare as plain strings.

#include "base/result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallygrove::url_detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// `input` is the text between the brackets.
[[nodiscard]] Result<Ipv6Address> parse_ipv6(std::string_view input);

// The address without brackets.
std::string serialize_ipv6(Ipv6Address const& address);

}
