#include "engines/webkit/webkit_languages.h"

#include "shell/language_tags.h"

#include <string>
#include <vector>

namespace tallygrove::shell {
namespace {

std::vector<char const*> as_null_terminated(std::vector<std::string> const& texts)
{
    std::vector<char const*> list;
    for (auto const& text : texts)
        list.push_back(text.c_str());
    list.push_back(nullptr);
    return list;
}

}

void apply_user_languages(WebKitWebContext* context)
{
    std::vector<std::string_view> names;
    for (auto const* const* name = g_get_language_names(); *name != nullptr; ++name)
        names.emplace_back(*name);
    auto tags = language_tags_from_locale_names(names);

    // Spelling is checked as the engine does by default, but in the user's languages.
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    if (tags.empty())
        return;
    webkit_web_context_set_preferred_languages(context, as_null_terminated(tags).data());

    auto dictionaries = dictionary_names(tags);
    webkit_web_context_set_spell_checking_languages(context, as_null_terminated(dictionaries).data());
}

}
