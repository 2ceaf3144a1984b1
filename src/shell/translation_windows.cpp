#include "shell/translation.h"

#include <cctype>

namespace tallygrove::shell {

// No catalogs are read on Windows yet: the user reads the English source.
// This is the one place where a catalog reader takes over.
char const* tr(char const* english)
{
    return english;
}

std::string fill_in_texts(char const* pattern, std::vector<std::string> const& texts)
{
    // The C runtime's printf here knows no positional forms, so the two
    // forms a pattern may hold are filled in by hand: %s takes the next
    // text, %N$s the Nth; %% is a percent sign.
    std::string filled;
    std::size_t next = 0;
    for (char const* at = pattern; *at != '\0'; ++at) {
        if (*at != '%') {
            filled += *at;
            continue;
        }
        if (at[1] == '%') {
            filled += '%';
            ++at;
            continue;
        }
        std::size_t index = next;
        char const* end = at + 1;
        if (std::isdigit(static_cast<unsigned char>(*end))) {
            std::size_t number = 0;
            while (std::isdigit(static_cast<unsigned char>(*end)))
                number = number * 10 + static_cast<std::size_t>(*end++ - '0');
            if (*end == '$' && number > 0) {
                index = number - 1;
                ++end;
            } else {
                end = at + 1;
            }
        }
        if (*end != 's') {
            filled += *at;
            continue;
        }
        if (index < texts.size())
            filled += texts[index];
        if (end == at + 1)
            ++next;
        at = end;
    }
    return filled;
}

}
