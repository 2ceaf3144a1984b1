#include "shell/language_tags.h"

#include <algorithm>

namespace tallygrove::shell {
namespace {

bool is_alphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "fr_FR.UTF-8@euro" -> "fr-FR"; empty when the name names no language.
std::string tag_of(std::string_view name)
{
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return {};
    std::string tag;
    for (char c : name) {
        if (c == '_' || c == '-')
            tag += '-';
        else if (is_alphanumeric(c))
            tag += c;
        else
            return {};
    }
    if (tag.front() == '-' || tag.back() == '-')
        return {};
    return tag;
}

}

std::vector<std::string> language_tags_from_locale_names(std::vector<std::string_view> const& names)
{
    std::vector<std::string> tags;
    for (auto name : names) {
        auto tag = tag_of(name);
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(std::move(tag));
    }
    return tags;
}

std::vector<std::string> dictionary_names(std::vector<std::string> const& tags)
{
    std::vector<std::string> names;
    auto add = [&names](std::string name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    };
    for (auto const& tag : tags) {
        std::string name = tag;
        std::replace(name.begin(), name.end(), '-', '_');
        bool bare = name.find('_') == std::string::npos;
        add(name);
        if (bare) {
            std::string country = name;
            std::transform(country.begin(), country.end(), country.begin(),
                [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
            add(name + "_" + country);
        }
    }
    return names;
}

}
