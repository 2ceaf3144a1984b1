#include "navigation/navigation_rules.h"

#include "bridge/bridge_protocol.h"
#include "url/url.h"

#include <algorithm>
#include <array>

namespace tallygrove::shell {
namespace {

constexpr std::array<std::string_view, 2> system_handled_schemes { "mailto", "tel" };
// javascript: is listed for completeness: the engine runs it in the page
// without asking us, but a frame's address may still carry it.
constexpr std::array<std::string_view, 5> engine_own_schemes { "about", "blob", "data", "javascript", bridge_scheme };

bool is_scheme_char(char c, bool first)
{
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first)
        return alpha;
    return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

template<std::size_t N>
bool listed(std::array<std::string_view, N> const& list, std::string_view scheme)
{
    return std::find(list.begin(), list.end(), scheme) != list.end();
}

std::optional<Origin> origin_of(std::string_view address)
{
    auto parsed = Url::parse(address);
    if (!parsed)
        return std::nullopt;
    return parsed.value().origin();
}

bool same_origin(std::string_view a, std::string_view b)
{
    auto first = origin_of(a);
    auto second = origin_of(b);
    return first && second && first->same_origin_as(*second);
}

bool is_own(std::string_view address, permissions::OriginRules const& rules)
{
    return permissions::classify_origin(address, rules).kind == permissions::OriginKind::Own;
}

}

std::string scheme_of(std::string_view address)
{
    // Leading spaces and control characters are what the URL parser skips too.
    auto start = address.find_first_not_of(" \t\n\r\f\v");
    if (start == std::string_view::npos)
        return {};
    address.remove_prefix(start);
    auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = address[i];
        if (!is_scheme_char(c, i == 0))
            return {};
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme;
}

AddressKind address_kind(std::string_view address)
{
    auto scheme = scheme_of(address);
    if (scheme == "http" || scheme == "https")
        return AddressKind::Web;
    if (listed(system_handled_schemes, scheme))
        return AddressKind::SystemHandled;
    if (listed(engine_own_schemes, scheme))
        return AddressKind::EngineOwn;
    return AddressKind::Other;
}

bool user_asked_for(NavigationStart const& start)
{
    if (start.redirect)
        return false;
    if (start.dropped_link)
        return true;
    if (!start.user_gesture)
        return false;
    switch (start.cause) {
    case NavigationCause::LinkClick:
        return true;
    case NavigationCause::FormSubmission:
        return start.method == HttpMethod::Get;
    case NavigationCause::BackForward:
    case NavigationCause::Reload:
    case NavigationCause::FormResubmission:
    case NavigationCause::Other:
        return false;
    }
    return false;
}

Verdict judge_navigation_action(NavigationStart const& start)
{
    switch (address_kind(start.address)) {
    case AddressKind::Web:
    case AddressKind::EngineOwn:
        return Verdict::Show;
    case AddressKind::SystemHandled:
        return start.user_gesture || start.dropped_link ? Verdict::HandOn : Verdict::Refuse;
    case AddressKind::Other:
        return Verdict::Refuse;
    }
    return Verdict::Refuse;
}

Verdict judge_new_window(NavigationStart const& start)
{
    switch (address_kind(start.address)) {
    case AddressKind::Web:
    case AddressKind::SystemHandled:
        return start.user_gesture ? Verdict::HandOn : Verdict::Refuse;
    case AddressKind::EngineOwn:
    case AddressKind::Other:
        return Verdict::Refuse;
    }
    return Verdict::Refuse;
}

Verdict judge_main_frame_response(MainFrameResponse const& response, permissions::OriginRules const& rules)
{
    if (address_kind(response.address) != AddressKind::Web || is_own(response.address, rules))
        return Verdict::Show;
    if (!response.navigation || !user_asked_for(*response.navigation))
        return Verdict::Show;
    // A page of the site on screen: the user is going through its flow.
    if (same_origin(response.address, response.shown_address))
        return Verdict::Show;
    return Verdict::HandOn;
}

Verdict judge_main_frame_start(NavigationStart const& start, std::string_view shown_address,
    permissions::OriginRules const& rules)
{
    auto verdict = judge_navigation_action(start);
    if (verdict != Verdict::Show || address_kind(start.address) != AddressKind::Web)
        return verdict;
    return judge_main_frame_response(
        MainFrameResponse { .address = start.address, .navigation = start, .shown_address = std::string(shown_address) },
        rules);
}

bool shows_other_site(std::string_view shown_address, permissions::OriginRules const& rules)
{
    return !shown_address.empty() && !is_own(shown_address, rules);
}

std::string site_name(std::string_view address)
{
    if (address_kind(address) == AddressKind::Web) {
        if (auto parsed = Url::parse(address))
            return parsed.value().host();
    }
    auto scheme = scheme_of(address);
    return scheme.empty() ? std::string() : scheme + ":";
}

}
