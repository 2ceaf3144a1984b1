/*
 * Looks schemes up in a small fixed table to tell whether they are special and which port they
 * imply.
 */
#include "url/scheme.h"

#include <array>

namespace tallygrove::url_detail {

namespace {

struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> port;
};

constexpr std::array special_schemes {
    SpecialScheme { "ftp", 21 },
    SpecialScheme { "file", std::nullopt },
    SpecialScheme { "http", 80 },
    SpecialScheme { "https", 443 },
    SpecialScheme { "ws", 80 },
    SpecialScheme { "wss", 443 },
};

// The match is exact, so the scheme must already be lower-case. The pointer leads into static
// storage.
SpecialScheme const* find_special(std::string_view scheme)
{
    for (auto const& special : special_schemes) {
        if (special.name == scheme)
            return &special;
    }
    return nullptr;
}

}

bool is_special_scheme(std::string_view scheme)
{
    return find_special(scheme) != nullptr;
}

std::optional<std::uint16_t> default_port(std::string_view scheme)
{
    auto const* special = find_special(scheme);
    // No value can mean an unknown scheme or "file", which has no port.
    return special ? special->port : std::nullopt;
}

}
