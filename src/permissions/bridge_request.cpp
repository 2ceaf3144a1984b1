/*
 * Turns one page request into a verdict through checks in a fixed order, where the first one that
 * fails ends the judgement and spares the later ones. Only a request that passes them has its
 * origin classified and goes on to the grant decision. The header text check stands apart from
 * that path: it walks a value one UTF-8 sequence at a time, taking the length from the lead byte
 * before decoding.
 */
#include "permissions/bridge_request.h"

#include <cstdint>

namespace tallygrove::permissions {
namespace {

std::optional<Refusal> refuse_unreadable_origin(BridgeRequest const& request)
{
    using State = OfferedOrigin::State;
    switch (request.origin.state) {
    case State::Missing:
        return Refusal { "missing Origin header" };
    case State::NotText:
        return Refusal { "Origin header value must be a string" };
    case State::Present:
        break;
    }
    if (request.channel == BridgeChannel::Protocol && !Url::parse(request.origin.text))
        return Refusal { "Origin header is not a valid URL" };
    return std::nullopt;
}

// The length of the UTF-8 sequence that starts with `lead`, 0 if none does.
std::size_t sequence_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, and bytes above 0xF4 only values
    // beyond U+10FFFF, so neither counts as a lead.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Decodes one well-formed sequence of `length` bytes at the start of
// `bytes`; nullopt for a bad continuation, an overlong form, a surrogate or
// a value beyond U+10FFFF.
std::optional<std::uint32_t> decode_sequence(std::string_view bytes, std::size_t length)
{
    // Indexed by length: the smallest value that needs that many bytes. E0 80 80 decodes to 0,
    // which is below 0x800, and so is refused as overlong.
    static constexpr std::uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    auto const lead = static_cast<unsigned char>(bytes[0]);
    // The shift leaves the lead's payload bits: for length 3, 0x7F >> 3 is 0x0F, so 0xE2 gives 2.
    std::uint32_t code_point = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        auto const byte = static_cast<unsigned char>(bytes[i]);
        if ((byte & 0xC0) != 0x80)
            return std::nullopt;
        code_point = (code_point << 6) | (byte & 0x3Fu);
    }
    if (code_point < smallest[length] || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        return std::nullopt;
    return code_point;
}

bool is_control(std::uint32_t code_point)
{
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

}

Verdict judge(BridgeRequest const& request, BridgeRules const& rules)
{
    if (!rules.key.matches(request.key))
        return Dropped {};
    if (request.name.size() > longest_operation_name)
        return Refusal { operation_name_too_long };
    if (auto refusal = refuse_unreadable_origin(request))
        return *std::move(refusal);
    auto const origin = classify_origin(request.origin.text, rules.origins);
    auto decision = decide(request.name, origin, request.window_label, request.view_label, rules.grant,
        rules.has_operation);
    // A variant does not convert by itself to one with other alternatives, so the outcome it holds
    // is moved out and wrapped again.
    return std::visit([](auto&& outcome) -> Verdict { return std::move(outcome); }, std::move(decision));
}

bool is_text_header_value(std::string_view value)
{
    std::size_t at = 0;
    while (at < value.size()) {
        auto const length = sequence_length(static_cast<unsigned char>(value[at]));
        // A sequence cut off by the end of the value is refused here, because decode_sequence
        // reads `length` bytes without checking.
        if (length == 0 || length > value.size() - at)
            return false;
        auto const code_point = decode_sequence(value.substr(at, length), length);
        if (!code_point || (is_control(*code_point) && *code_point != '\t'))
            return false;
        at += length;
    }
    return true;
}

}
