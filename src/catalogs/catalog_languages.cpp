#include "catalogs/catalog_languages.h"

#include "url/code_points.h"

#include <algorithm>

namespace tallygrove::catalogs {
namespace {

using url_detail::is_ascii_alpha;
using url_detail::is_ascii_alphanumeric;
using url_detail::is_ascii_digit;

bool all_of(std::string_view text, bool (*test)(char32_t))
{
    return std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)); });
}

std::vector<std::string_view> split(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        auto end = text.find_first_of(separators, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

struct Language {
    std::string language; // "fr", lower case
    std::string region; // "CA", upper case, or empty
};

// A locale name ("fr_CA.UTF-8@euro") or a language tag ("fr-CA",
// "sr-Latn-RS"); the script and any other subtag do not name a catalog.
std::optional<Language> parse_language(std::string_view name)
{
    name = name.substr(0, name.find_first_of(".@"));
    auto parts = split(name, "_-");
    auto const& language = parts.front();
    if (language.size() < 2 || language.size() > 3 || !all_of(language, is_ascii_alpha))
        return std::nullopt;
    Language parsed { url_detail::ascii_lowercase(language), {} };
    for (std::size_t i = 1; i < parts.size(); ++i) {
        auto const& part = parts[i];
        if (part.empty() || part.size() > 8 || !all_of(part, is_ascii_alphanumeric))
            return std::nullopt;
        bool is_region = (part.size() == 2 && all_of(part, is_ascii_alpha))
            || (part.size() == 3 && all_of(part, is_ascii_digit));
        if (is_region && parsed.region.empty())
            for (char c : part)
                parsed.region += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return parsed;
}

}

std::vector<std::string> preferred_languages(std::optional<std::string_view> language_variable,
    std::optional<std::string_view> system_language)
{
    std::vector<std::string> languages;
    if (language_variable && !language_variable->empty()) {
        for (auto part : split(*language_variable, ":"))
            if (!part.empty())
                languages.emplace_back(part);
    } else if (system_language && !system_language->empty()) {
        languages.emplace_back(*system_language);
    }
    return languages;
}

std::vector<std::string> catalog_names_for(std::string_view language)
{
    auto parsed = parse_language(language);
    if (!parsed)
        return {};
    std::vector<std::string> names;
    if (!parsed->region.empty())
        names.push_back(parsed->language + "_" + parsed->region);
    names.push_back(parsed->language);
    return names;
}

bool is_source_language(std::string_view language)
{
    auto parsed = parse_language(language);
    return parsed && parsed->language == "en";
}

}
