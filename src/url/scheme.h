#pragma once

// The special schemes and their default ports. Special URLs always have a
// host (except file:) and treat '\' like '/', which the parser relies on.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tallygrove::url_detail {

bool is_special_scheme(std::string_view scheme);

// The port a special scheme implies; an explicit port equal to it is
// dropped, so "https://a:443/" and "https://a/" are the same URL.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}
