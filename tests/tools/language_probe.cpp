// Creates a web context the way the engine module does for its languages and
// prints what the engine then reports about spell checking, as JSON.

#include "engines/webkit/webkit_languages.h"

#include <cstdio>

int main()
{
    WebKitWebContext* context = webkit_web_context_new();
    tallygrove::shell::apply_user_languages(context);
    std::printf("{\"spell_checking\": %s, \"spell_checking_languages\": [",
        webkit_web_context_get_spell_checking_enabled(context) ? "true" : "false");
    auto const* const* languages = webkit_web_context_get_spell_checking_languages(context);
    for (int index = 0; languages != nullptr && languages[index] != nullptr; ++index)
        std::printf("%s\"%s\"", index == 0 ? "" : ", ", languages[index]);
    std::printf("]}\n");
    g_object_unref(context);
    return 0;
}
