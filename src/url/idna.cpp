#include "url/idna.h"

#include "url/code_points.h"

#include <idn2.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace tallygrove::url_detail {

namespace {

Error invalid_domain()
{
    return make_error("invalid URL: invalid domain");
}

Error forbidden_code_point()
{
    return make_error("invalid URL: forbidden host code point");
}

struct FreeWithIdn2 {
    void operator()(char* text) const { idn2_free(text); }
};

// The label separators UTS #46 maps to '.': FULL STOP, IDEOGRAPHIC FULL STOP,
// FULLWIDTH FULL STOP and HALFWIDTH IDEOGRAPHIC FULL STOP.
bool is_label_separator(char32_t c)
{
    return c == U'.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61;
}

std::vector<std::string> split_labels(std::string_view domain)
{
    std::vector<std::string> labels(1);
    for (char32_t c : decode_utf8(domain)) {
        if (is_label_separator(c))
            labels.emplace_back();
        else
            append_utf8(labels.back(), c);
    }
    return labels;
}

bool starts_with_ace_prefix(std::string_view label)
{
    return label.size() >= 4 && ascii_lowercase(label.substr(0, 4)) == "xn--";
}

// The UTS #46 deviation characters: the only ones that transitional and
// non-transitional processing treat differently.
bool contains_deviation_character(std::string_view label)
{
    for (char32_t c : decode_utf8(label)) {
        if (c == 0x00DF || c == 0x03C2 || c == 0x200C || c == 0x200D)
            return true;
    }
    return false;
}

// C0 controls are forbidden in domains and nothing maps to them, so one can
// stand in for '-' while libidn2 works on a label.
constexpr char hyphen_stand_in = '\x01';

// libidn2 always applies IDNA2008's hyphen rules (no leading or trailing
// '-', no "--" in the third and fourth places), which the URL Standard
// switches off. Punycode treats every ASCII character alike, so converting
// with a stand-in and swapping it back gives the output without the rules.
std::optional<std::string> run_idn2(std::string label, int flags)
{
    bool const swap_hyphens = !starts_with_ace_prefix(label) && label.find('-') != std::string::npos;
    if (swap_hyphens) {
        std::replace(label.begin(), label.end(), '-', hyphen_stand_in);
        // The round-trip check is meant for "xn--" input and trips on the
        // stand-in.
        flags |= IDN2_NO_ALABEL_ROUNDTRIP;
    }
    char* output = nullptr;
    int const status = idn2_to_ascii_8z(label.c_str(), &output, flags);
    std::unique_ptr<char, FreeWithIdn2> owned(output);
    if (status != IDN2_OK || !owned)
        return std::nullopt;
    std::string result(owned.get());
    if (swap_hyphens)
        std::replace(result.begin(), result.end(), hyphen_stand_in, '-');
    return result;
}

// libidn2's non-transitional mode adds IDNA2008's code point table on top of
// UTS #46 and so rejects symbols such as emoji that UTS #46 (and so the URL
// Standard) allows. Its transitional mode checks against the UTS #46 table
// only, and for a label without deviation characters the two modes of
// UTS #46 give the same result, so it serves as the fallback there.
std::optional<std::string> label_to_ascii(std::string const& label)
{
    if (is_ascii(label) && !starts_with_ace_prefix(label))
        return ascii_lowercase(label);
    if (auto result = run_idn2(label, IDN2_NONTRANSITIONAL))
        return result;
    if (contains_deviation_character(label))
        return std::nullopt;
    return run_idn2(label, IDN2_TRANSITIONAL);
}

// Forbidden domain code points: the forbidden host code points plus C0
// controls, '%' and DEL. All are ASCII, so UTF-8 bytes can be checked.
bool contains_forbidden_domain_code_point(std::string_view text)
{
    static constexpr std::string_view forbidden_printable = " #%/:<>?@[\\]^|";
    for (char c : text) {
        auto value = static_cast<unsigned char>(c);
        if (is_c0_control(value) || value == 0x7F || forbidden_printable.find(c) != std::string_view::npos)
            return true;
    }
    return false;
}

// Labels are converted one at a time so that pure-ASCII labels never reach
// libidn2: UTS #46 only lower-cases them, while libidn2 would also apply
// IDNA2008's length limit.
std::optional<std::string> labels_to_ascii(std::string_view domain)
{
    std::string result;
    bool first = true;
    for (auto const& label : split_labels(domain)) {
        if (!first)
            result.push_back('.');
        first = false;
        auto ascii = label_to_ascii(label);
        if (!ascii)
            return std::nullopt;
        result += *ascii;
    }
    return result;
}

}

Result<std::string> domain_to_ascii(std::string_view domain)
{
    std::string result;
    if (is_ascii(domain)) {
        // An all-ASCII domain is only lower-cased, even where a label starts
        // with "xn--" but is not valid Punycode: the URL Standard's test data
        // expects such names to pass through unchanged ("xn--", and labels
        // that decode to characters UTS #46 would map).
        result = ascii_lowercase(domain);
    } else {
        // ASCII characters come through the conversion unchanged but for
        // case, so a forbidden one fails here already; libidn2 would stop
        // at a NUL and quietly drop the rest of the label.
        if (contains_forbidden_domain_code_point(domain))
            return forbidden_code_point();
        auto converted = labels_to_ascii(domain);
        if (!converted)
            return invalid_domain();
        result = std::move(*converted);
    }
    if (result.empty())
        return invalid_domain();
    if (contains_forbidden_domain_code_point(result))
        return forbidden_code_point();
    return result;
}

}
