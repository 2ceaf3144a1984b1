#include "permissions/request_origin.h"

#include <algorithm>

namespace tallygrove::permissions {
namespace {

constexpr std::string_view localhost_suffix = ".localhost";

bool can_be_own_scheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss";
}

// The scheme of the internal asset address for a request with this scheme.
std::string_view asset_scheme_for(std::string_view request_scheme)
{
    return request_scheme == "https" ? "https" : "http";
}

Origin internal_asset_origin(std::string_view request_scheme)
{
    return Origin::tuple(std::string(asset_scheme_for(request_scheme)), std::string(internal_asset_host), std::nullopt);
}

std::string ascii_lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// The shell's internal asset address; its port plays no part.
bool is_internal_asset(Origin const& origin)
{
    return origin.scheme() == asset_scheme_for(origin.scheme()) && origin.host() == internal_asset_host;
}

bool is_frontend(Origin const& origin, OriginRules const& rules)
{
    auto const frontend = rules.frontend_address ? rules.frontend_address->origin() : internal_asset_origin(origin.scheme());
    return origin.same_origin_as(frontend);
}

// "NAME.localhost" for a registered custom protocol NAME. The whole part
// before the suffix must be the name: "x.NAME.localhost" is not the
// protocol's, since a page could pick any label to put in front of it.
bool is_custom_protocol_host(Origin const& origin, OriginRules const& rules)
{
    if (origin.scheme() != asset_scheme_for(origin.scheme()))
        return false;
    std::string_view const host = origin.host();
    if (!host.ends_with(localhost_suffix))
        return false;
    auto const name = host.substr(0, host.size() - localhost_suffix.size());
    // Scheme names are case-insensitive and the parser lower-cases hosts.
    return !name.empty() && std::any_of(rules.custom_protocols.begin(), rules.custom_protocols.end(),
        [&](std::string const& protocol) { return ascii_lower(protocol) == name; });
}

}

RequestOrigin classify_origin(std::string_view raw_address, OriginRules const& rules)
{
    auto const parsed = Url::parse(raw_address);
    if (!parsed)
        return { OriginKind::Remote, Origin::opaque().serialize() };
    auto const origin = parsed.value().origin();
    auto address = origin.serialize();
    if (origin.is_opaque() || !can_be_own_scheme(parsed.value().scheme()))
        return { OriginKind::Remote, std::move(address) };
    bool const own = is_internal_asset(origin) || is_frontend(origin, rules) || is_custom_protocol_host(origin, rules);
    return { own ? OriginKind::Own : OriginKind::Remote, std::move(address) };
}

}
