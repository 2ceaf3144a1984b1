#pragma once

// The URL Standard's percent-encode sets and percent-decoding. Each URL
// component escapes a different set, so that what a component may carry
// literally stays unambiguous when the URL is serialised.

#include <string>
#include <string_view>

namespace tallygrove::url_detail {

enum class EncodeSet {
    C0Control,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    Userinfo,
};

bool is_in_encode_set(char32_t c, EncodeSet set);

// Appends `c` as UTF-8, percent-encoding its bytes when `c` is in `set`.
void append_percent_encoded(std::string& out, char32_t c, EncodeSet set);

// Percent-encodes the bytes of UTF-8 text that fall into `set`. Every byte
// of a multi-byte sequence is above U+007E, and so in every set.
std::string percent_encode_utf8(std::string_view utf8, EncodeSet set);

// Replaces each "%XX" with the byte it names; a '%' not followed by two hex
// digits stays as it is.
std::string percent_decode(std::string_view text);

}
