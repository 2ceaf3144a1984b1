#pragma once

// The URL Standard's "domain to ASCII": turns a (percent-decoded, UTF-8)
// domain into the lower-case ASCII form used in hrefs and origins.

#include "base/result.h"

#include <string>
#include <string_view>

namespace tallygrove::url_detail {

[[nodiscard]] Result<std::string> domain_to_ascii(std::string_view domain);

}
