#pragma once

// IPv4 addresses in hosts. The URL Standard accepts the forms that
// inet_aton() always accepted (hex "0x7f.1", octal "0177.0.0.1", and fewer
// than four parts), so that the same host text cannot mean one address to
// us and another to the resolver.

#include "base/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tallygrove::url_detail {

// Whether a domain's last label looks numeric, meaning the whole domain must
// parse as an IPv4 address or be rejected.
bool ends_in_a_number(std::string_view domain);

[[nodiscard]] Result<std::uint32_t> parse_ipv4(std::string_view input);

std::string serialize_ipv4(std::uint32_t address);

}
