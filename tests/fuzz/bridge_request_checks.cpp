/*
 * Turns raw bytes into a bridge request and compares what judge answers with what the rules here
 * say it may answer. An input is first split into fields; its origin, key and header texts are
 * checked on their own, then the request is judged once under an empty grant and once under a
 * permissive one, each verdict going through check_verdict. Two kinds of derived request follow,
 * so that even an input with a wrong key reaches the later stages of judging. Checks return
 * nullopt when the property holds and a message when it breaks; the first message ends the run.
 * All of them share one constant harness.
 */
#include "bridge_request_checks.h"

#include "config/permission_grants.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

namespace tallygrove::permissions::fuzzing {
namespace {

// Replaced only when it is the whole key field; "$KEY1" stays literal text and is judged as an
// ordinary key.
constexpr std::string_view key_placeholder = "$KEY";

// The world every input is judged in: one key, the stand-in's front end, one
// custom protocol, and the operations a module offers.
struct Harness {
    BridgeKey key = BridgeKey::from_bytes({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });
    OriginRules origins { Url::parse("https://localhost:8443/").value(), { "bridge" } };
    GrantCheck empty_grant { PermissionGrant {} };
    GrantCheck permissive_grant { permission_grant_for(GrantKind::Permissive) };
    // Holds the same names as the permissive grant, so a granted operation is also a registered
    // one. The transparent comparator lets lookup search by string_view without building a string.
    std::set<std::string, std::less<>> registered { permissive_grant_operations.begin(),
        permissive_grant_operations.end() };

    // The returned function keeps a pointer to this Harness, so it must not outlive it.
    OperationLookup lookup() const
    {
        return [this](std::string_view full_name) { return registered.contains(full_name); };
    }
};

Harness const& harness()
{
    // Built on the first call and kept until the program ends, which keeps the pointer inside each
    // lookup valid.
    static Harness const instance;
    return instance;
}

// Addresses that the harness's rules must all call the program's own.
constexpr std::array<std::string_view, 5> own_addresses {
    "https://localhost:8443",
    "HTTPS://LocalHost:8443/some/page?q#f",
    "https://tallygrove.localhost",
    "http://bridge.localhost:1234",
    "https://localhost:08443",
};

bool is_permissive_operation(std::string_view name)
{
    return std::find(permissive_grant_operations.begin(), permissive_grant_operations.end(), name)
        != permissive_grant_operations.end();
}

// On the message channel any present text is readable, even one that is no URL; on the protocol
// channel the text must also parse.
bool origin_is_readable(BridgeRequest const& request)
{
    if (request.origin.state != OfferedOrigin::State::Present)
        return false;
    return request.channel == BridgeChannel::Message || Url::parse(request.origin.text).ok();
}

std::optional<std::string> check_origin(std::string_view text, OriginRules const& rules)
{
    auto const origin = classify_origin(text, rules);
    if (origin.kind != OriginKind::Own)
        return std::nullopt;
    auto const parsed = Url::parse(text);
    if (!parsed)
        return "an address that does not parse was classified as own";
    auto const& scheme = parsed.value().scheme();
    if (scheme != "http" && scheme != "https" && scheme != "ws" && scheme != "wss")
        return "an address of scheme " + scheme + " was classified as own";
    if (origin.address != parsed.value().origin().serialize())
        return "an own origin's address is not its serialised origin";
    return std::nullopt;
}

bool is_known_refusal(std::string_view text, std::string_view name)
{
    // The length text is accepted only for a name that really exceeds the bound, so a short name
    // refused this way is reported.
    if (text == operation_name_too_long)
        return name.size() > longest_operation_name;
    // The whole name, NUL characters and all: nothing may cut it short.
    std::string const named = "Command " + std::string(name);
    if (text == "missing Origin header" || text == "Origin header value must be a string"
        || text == "Origin header is not a valid URL" || text == named + " not allowed by ACL" || text == named + " not found")
        return true;
    // A namespaced operation that no module offers is named by its operation part.
    return name.starts_with("plugin:") && text.starts_with("Command ") && text.ends_with(" not found");
}

// The order of the tests matters: key first, then name length, then refusal or dispatch. Each step
// relies on the earlier ones having returned for the cases they settle.
std::optional<std::string> check_verdict(Verdict const& verdict, BridgeRequest const& request, bool permissive)
{
    auto const& world = harness();
    bool const right_key = request.key == world.key.text();
    // Equal values are the two failures: true and true is a right key that was dropped, false and
    // false a wrong key that got an answer.
    if (right_key == std::holds_alternative<Dropped>(verdict))
        return right_key ? "a request with the right key was dropped" : "a request with a wrong key was not dropped";
    if (!right_key)
        return std::nullopt;
    bool const own = origin_is_readable(request) && classify_origin(request.origin.text, world.origins).kind == OriginKind::Own;
    // Comes before origin and grant are considered, so an overlong name must get this refusal even
    // from a foreign page or with a missing origin.
    if (request.name.size() > longest_operation_name)
        return verdict == Verdict { Refusal { operation_name_too_long } }
            ? std::nullopt
            : std::optional<std::string>("a name over the bound was not refused as too long");
    if (auto const* refusal = std::get_if<Refusal>(&verdict)) {
        if (!is_known_refusal(refusal->text, request.name))
            return "unexpected refusal text: " + refusal->text;
        // The channel fetch needs neither a grant nor an own page, only a readable origin.
        if (origin_is_readable(request) && request.name == channel_fetch_operation)
            return "the channel fetch was refused";
        if (permissive && own && is_permissive_operation(request.name))
            return "a granted operation from an own page was refused: " + refusal->text;
        return std::nullopt;
    }
    // Dropped and Refusal have both been ruled out by now; std::get would throw on any other
    // alternative.
    auto const& dispatch = std::get<Dispatch>(verdict);
    if (dispatch.target == Dispatch::Target::ChannelFetch)
        return request.name == channel_fetch_operation ? std::nullopt
                                                       : std::optional<std::string>("a channel fetch under another name");
    if (!permissive)
        return "the empty grant let an operation through: " + request.name;
    if (!own || !is_permissive_operation(request.name) || dispatch.full_name != request.name)
        return "the permissive grant let through what it does not allow: " + request.name;
    return std::nullopt;
}

Verdict judge_with(BridgeRequest const& request, GrantCheck const& grant)
{
    auto const& world = harness();
    return judge(request, { world.key, world.origins, grant, world.lookup() });
}

// A request with the right key, from an own page, for an operation that the
// permissive grant allows; labels and the choice of address come from the
// input, so every input checks one such request.
std::optional<std::string> check_granted_request(BridgeRequest const& from)
{
    auto const choice = std::hash<std::string> {}(from.name + from.origin.text);
    BridgeRequest granted;
    granted.channel = from.channel;
    granted.key = harness().key.text();
    granted.name = std::string(permissive_grant_operations[choice % permissive_grant_operations.size()]);
    granted.origin = { OfferedOrigin::State::Present, std::string(own_addresses[choice % own_addresses.size()]) };
    granted.window_label = from.window_label;
    granted.view_label = from.view_label;
    if (judge_with(granted, harness().permissive_grant) != Verdict { Dispatch { Dispatch::Target::Operation, granted.name } })
        return "a granted operation from " + granted.origin.text + " was not dispatched: " + granted.name;
    if (judge_with(granted, harness().empty_grant) != Verdict { Refusal { "Command " + granted.name + " not allowed by ACL" } })
        return "the empty grant did not refuse " + granted.name;
    return std::nullopt;
}

// The input's name with a NUL and the rest of the name after it, and the
// name made one byte longer than the bound, from an own page with the right
// key: the first is judged as the whole name, never as its part before the
// NUL; the second is refused as too long, whatever it starts with.
std::optional<std::string> check_name_variants(BridgeRequest const& from)
{
    auto const& world = harness();
    BridgeRequest variant = from;
    variant.key = world.key.text();
    variant.origin = { OfferedOrigin::State::Present, std::string(own_addresses[0]) };
    auto const cut = std::string(permissive_grant_operations[from.name.size() % permissive_grant_operations.size()]);
    // The NUL is added by count, because appending the literal "\0" would add nothing.
    variant.name = cut + std::string(1, '\0') + from.name;
    // A longer combination would be refused for its length and say nothing about the NUL.
    if (variant.name.size() <= longest_operation_name) {
        auto const verdict = judge_with(variant, world.permissive_grant);
        if (std::holds_alternative<Dispatch>(verdict))
            return "a name with a NUL was dispatched as the part before it: " + cut;
        if (auto failure = check_verdict(verdict, variant, true))
            return "a name with a NUL: " + *failure;
    }
    variant.name = from.name;
    // resize pads a short name with 'n' and cuts a long one, so the result is one byte over the
    // bound for any input.
    variant.name.resize(longest_operation_name + 1, 'n');
    if (judge_with(variant, world.permissive_grant) != Verdict { Refusal { operation_name_too_long } })
        return "a name one byte over the bound was not refused as too long";
    return std::nullopt;
}

// Whatever counts as text holds no byte that could end or split a header.
std::optional<std::string> check_text_header(std::string_view value)
{
    if (!is_text_header_value(value))
        return std::nullopt;
    bool const has_control = std::any_of(value.begin(), value.end(), [](char c) {
        // Where char is signed, a byte such as 0xE9 would be negative, compare below 0x20 and be
        // reported as a control byte.
        auto const byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
    return has_control ? std::optional<std::string>("a value with a control byte counted as text") : std::nullopt;
}

// Text that does not decode passes; text that does must come back identical, so no two spellings
// may decode to the same bytes.
std::optional<std::string> check_z85(std::string_view text)
{
    auto const bytes = z85_decode(text);
    if (!bytes)
        return std::nullopt;
    if (z85_encode(*bytes) != text)
        return "z85 text does not survive decoding and encoding again";
    return std::nullopt;
}

}

// "PM\n$KEY\nfoo" gives the protocol channel, a missing origin, the right key and the name "foo";
// the origin text and both labels are empty. No input is rejected.
BridgeRequest request_from_input(std::string_view input)
{
    std::array<std::string_view, 6> fields {};
    for (std::size_t index = 0; index < fields.size(); ++index) {
        // The sixth field is not searched for a newline, so further newlines stay inside the view
        // label.
        auto const end = index + 1 == fields.size() ? std::string_view::npos : input.find('\n');
        fields[index] = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view {} : input.substr(end + 1);
    }
    auto const flags = fields[0];
    BridgeRequest request;
    request.channel = !flags.empty() && flags[0] == 'P' ? BridgeChannel::Protocol : BridgeChannel::Message;
    auto const state = flags.size() > 1 ? flags[1] : '\0';
    request.origin.state = state == 'M' ? OfferedOrigin::State::Missing
        : state == 'N'                  ? OfferedOrigin::State::NotText
                                        : OfferedOrigin::State::Present;
    request.key = fields[1] == key_placeholder ? harness().key.text() : std::string(fields[1]);
    request.name = fields[2];
    request.origin.text = fields[3];
    request.window_label = fields[4];
    request.view_label = fields[5];
    return request;
}

Result<CheckedRequest> check_bridge_request(std::string_view input)
{
    auto request = request_from_input(input);
    for (auto const& value : { request.origin.text, request.view_label }) {
        if (auto failure = check_text_header(value))
            return make_error(*failure);
    }
    // Runs on the origin text even when the flags mark the origin as missing or the key is wrong.
    if (auto failure = check_origin(request.origin.text, harness().origins))
        return make_error(*failure);
    if (auto failure = check_z85(request.key))
        return make_error(*failure);

    auto with_empty = judge_with(request, harness().empty_grant);
    if (auto failure = check_verdict(with_empty, request, false))
        return make_error("empty grant: " + *failure);
    auto with_permissive = judge_with(request, harness().permissive_grant);
    if (auto failure = check_verdict(with_permissive, request, true))
        return make_error("permissive grant: " + *failure);
    if (auto failure = check_granted_request(request))
        return make_error(*failure);
    if (auto failure = check_name_variants(request))
        return make_error(*failure);
    // The moves come last because the checks above still read the request and both verdicts.
    return CheckedRequest { std::move(request), std::move(with_empty), std::move(with_permissive) };
}

}
