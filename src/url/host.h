#pragma once

// The host parser: turns the host text of a URL into its serialisation
// (a lower-case ASCII domain, a dotted IPv4 address, a bracketed IPv6
// address, or a percent-encoded opaque host for non-special schemes).

#include "base/result.h"

#include <string>
#include <string_view>

namespace tallygrove::url_detail {

// `is_opaque` is true for non-special schemes, whose hosts are kept as text
// rather than interpreted as domains.
[[nodiscard]] Result<std::string> parse_host(std::string_view input, bool is_opaque);

}
