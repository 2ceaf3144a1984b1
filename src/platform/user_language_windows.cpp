#include "platform/user_language_windows.h"

#include "platform/windows_text.h"

#include <windows.h>

namespace tallygrove {

std::optional<std::string> locale_name_of_language(unsigned short language_id)
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] {};
    LCID locale = MAKELCID(language_id, SORT_DEFAULT);
    int length = LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0);
    // The length counts the closing zero; one character or none is no name.
    if (length <= 1)
        return std::nullopt;
    return utf8_from_wide(std::wstring_view(name, static_cast<std::size_t>(length - 1)));
}

std::optional<std::string> user_interface_language()
{
    return locale_name_of_language(GetUserDefaultUILanguage());
}

}
