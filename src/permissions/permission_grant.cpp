#include "permissions/permission_grant.h"

#include <algorithm>

namespace tallygrove::permissions {

bool matches_pattern(std::string_view pattern, std::string_view text)
{
    // Greedy matching with one remembered star: when a literal run fails,
    // the last star takes one more character and the run is tried again.
    // This never backtracks further than that star, which is enough for '*'
    // alone, and keeps the work at most the product of the two lengths
    // instead of growing exponentially with the number of stars.
    std::size_t p = 0;
    std::size_t t = 0;
    std::optional<std::size_t> star;
    std::size_t star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_text = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star) {
            p = *star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool matches_any_pattern(std::vector<std::string> const& patterns, std::string_view text)
{
    return std::any_of(patterns.begin(), patterns.end(),
        [&](std::string const& pattern) { return matches_pattern(pattern, text); });
}

}
