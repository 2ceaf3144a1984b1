#include "config/semantic_version.h"

#include <charconv>

namespace tallygrove {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_character(char c)
{
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view text)
{
    for (char c : text) {
        if (!is_digit(c))
            return false;
    }
    return true;
}

// <numeric identifier>: "0", or digits that do not start with "0".
bool is_numeric_identifier(std::string_view text)
{
    return !text.empty() && all_digits(text) && (text.size() == 1 || text.front() != '0');
}

Result<std::uint64_t> parse_core_number(std::string_view text, char const* name)
{
    if (!is_numeric_identifier(text))
        return make_error(std::string(name) + " \"" + std::string(text)
            + "\" is not a number without leading zeros");
    std::uint64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return make_error(std::string(name) + " \"" + std::string(text) + "\" is too large");
    return number;
}

enum class IdentifierKind { PreRelease, Build };

// Splits a dot-separated list and checks each identifier by the rule of its kind.
Result<std::vector<std::string>> parse_identifiers(std::string_view text, IdentifierKind kind)
{
    char const* part = kind == IdentifierKind::PreRelease ? "pre-release" : "build metadata";
    std::vector<std::string> identifiers;
    std::size_t start = 0;
    while (true) {
        auto dot = text.find('.', start);
        auto identifier = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (identifier.empty())
            return make_error(std::string(part) + " has an empty identifier");
        for (char c : identifier) {
            if (!is_identifier_character(c))
                return make_error(std::string(part) + " identifier \"" + std::string(identifier)
                    + "\" holds a character other than [0-9A-Za-z-]");
        }
        // Only pre-release numbers are compared as numbers, so only they may not start with 0.
        if (kind == IdentifierKind::PreRelease && all_digits(identifier) && !is_numeric_identifier(identifier))
            return make_error("pre-release identifier \"" + std::string(identifier) + "\" has a leading zero");
        identifiers.emplace_back(identifier);
        if (dot == std::string_view::npos)
            return identifiers;
        start = dot + 1;
    }
}

std::string join(std::vector<std::string> const& identifiers)
{
    std::string text;
    for (auto const& identifier : identifiers)
        text += (text.empty() ? "" : ".") + identifier;
    return text;
}

}

std::string SemanticVersion::text() const
{
    auto result = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty())
        result += "-" + join(pre_release);
    if (!build.empty())
        result += "+" + join(build);
    return result;
}

Result<SemanticVersion> parse_semantic_version(std::string_view text)
{
    // Build metadata starts at the first "+"; pre-release at the first "-" before it, since
    // the core holds no "-" and build identifiers may.
    auto plus = text.find('+');
    auto core_and_pre = text.substr(0, plus);
    auto dash = core_and_pre.find('-');
    auto core = core_and_pre.substr(0, dash);

    SemanticVersion version;
    std::uint64_t* numbers[] = { &version.major, &version.minor, &version.patch };
    char const* names[] = { "major version", "minor version", "patch version" };
    std::size_t start = 0;
    for (int index = 0; index < 3; ++index) {
        auto dot = core.find('.', start);
        bool last = index == 2;
        if (last != (dot == std::string_view::npos))
            return make_error("the version core is not three numbers separated by dots");
        auto number = parse_core_number(core.substr(start, last ? std::string_view::npos : dot - start), names[index]);
        if (!number)
            return number.error();
        *numbers[index] = number.value();
        start = dot + 1;
    }
    if (dash != std::string_view::npos) {
        auto identifiers = parse_identifiers(core_and_pre.substr(dash + 1), IdentifierKind::PreRelease);
        if (!identifiers)
            return identifiers.error();
        version.pre_release = std::move(identifiers).value();
    }
    if (plus != std::string_view::npos) {
        auto identifiers = parse_identifiers(text.substr(plus + 1), IdentifierKind::Build);
        if (!identifiers)
            return identifiers.error();
        version.build = std::move(identifiers).value();
    }
    return version;
}

}
