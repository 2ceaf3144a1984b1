/*
 * Cleans the input, runs the state loop, and holds the states that read a scheme or resolve a
 * reference against the base. Each step hands the current code point to the handler for m_state,
 * which may store text, switch state and move m_pointer before the loop advances it by one. A
 * handler that steps back by one therefore lets the next state read the same code point. The href
 * is built last, from the finished fields.
 */
#include "url/url_parser.h"

#include "url/code_points.h"
#include "url/scheme.h"

#include <algorithm>
#include <iterator>

namespace tallygrove {

using namespace url_detail;

namespace {

// Leading and trailing C0 controls and spaces go, and so do tabs and
// newlines anywhere: addresses are often pasted or wrapped.
std::u32string preprocess(std::string_view input)
{
    auto code_points = decode_utf8(input);
    auto first = std::find_if_not(code_points.begin(), code_points.end(), is_c0_control_or_space);
    auto last = std::find_if_not(code_points.rbegin(), code_points.rend(), is_c0_control_or_space).base();
    std::u32string result;
    // With nothing but blanks, first is the end and last the beginning, so the test leaves the
    // result empty instead of copying an invalid range.
    if (first < last)
        std::copy_if(first, last, std::back_inserter(result), [](char32_t c) { return !is_ascii_tab_or_newline(c); });
    return result;
}

}

UrlParser::UrlParser(std::string_view input, Url const* base)
    : m_input(preprocess(input))
    , m_base(base)
{
}

Result<Url> UrlParser::run()
{
    auto const end = static_cast<std::ptrdiff_t>(m_input.size());
    // States step the pointer back to re-read a code point in the next
    // state, so the end is reached only when a state leaves it there.
    while (true) {
        if (auto result = step(peek(0)); !result)
            return result.error();
        // Tested after the step, so that end_of_input reaches a handler too. With empty input the
        // first state steps back to -1, the loop returns to 0, and the next state sees the end
        // again.
        if (m_pointer >= end)
            break;
        ++m_pointer;
    }
    m_url.update_href();
    // Leaves m_url moved from, so a parser can run just once.
    return std::move(m_url);
}

Result<void> UrlParser::step(char32_t c)
{
    switch (m_state) {
    case State::SchemeStart: on_scheme_start(c); break;
    case State::Scheme: on_scheme(c); break;
    case State::NoScheme: return on_no_scheme(c);
    case State::SpecialRelativeOrAuthority: on_special_relative_or_authority(c); break;
    case State::PathOrAuthority: on_path_or_authority(c); break;
    case State::Relative: on_relative(c); break;
    case State::RelativeSlash: on_relative_slash(c); break;
    case State::SpecialAuthoritySlashes: on_special_authority_slashes(c); break;
    case State::SpecialAuthorityIgnoreSlashes: on_special_authority_ignore_slashes(c); break;
    case State::Authority: return on_authority(c);
    case State::Host: return on_host(c);
    case State::Port: return on_port(c);
    case State::File: on_file(c); break;
    case State::FileSlash: on_file_slash(c); break;
    case State::FileHost: return on_file_host(c);
    case State::PathStart: on_path_start(c); break;
    case State::Path: on_path(c); break;
    case State::OpaquePath: on_opaque_path(c); break;
    case State::Query: on_query(c); break;
    case State::Fragment: on_fragment(c); break;
    }
    return {};
}

char32_t UrlParser::peek(std::ptrdiff_t offset) const
{
    // Signed arithmetic lets a negative index be caught instead of wrapping round.
    auto const index = m_pointer + offset;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(m_input.size()))
        return end_of_input;
    return m_input[static_cast<std::size_t>(index)];
}

std::u32string_view UrlParser::remaining_from_pointer() const
{
    std::u32string_view input(m_input);
    auto const start = static_cast<std::size_t>(std::max<std::ptrdiff_t>(m_pointer, 0));
    return start < input.size() ? input.substr(start) : std::u32string_view {};
}

bool UrlParser::is_special() const
{
    return is_special_scheme(m_url.m_scheme);
}

bool UrlParser::is_slash(char32_t c) const
{
    return c == U'/' || (c == U'\\' && is_special());
}

void UrlParser::copy_authority_from_base()
{
    // m_base must not be null; on_relative and on_relative_slash are entered after a check for it.
    m_url.m_username = m_base->m_username;
    m_url.m_password = m_base->m_password;
    m_url.m_host = m_base->m_host;
    m_url.m_port = m_base->m_port;
}

void UrlParser::on_scheme_start(char32_t c)
{
    if (is_ascii_alpha(c)) {
        m_buffer.push_back(to_ascii_lower(c));
        m_state = State::Scheme;
        return;
    }
    m_state = State::NoScheme;
    --m_pointer;
}

void UrlParser::on_scheme(char32_t c)
{
    if (is_ascii_alphanumeric(c) || c == U'+' || c == U'-' || c == U'.') {
        m_buffer.push_back(to_ascii_lower(c));
        return;
    }
    if (c == U':') {
        on_scheme_end();
        return;
    }
    // Not a scheme after all ("a/b:c"): read everything again as relative.
    m_buffer.clear();
    m_state = State::NoScheme;
    // The loop adds one, so reading starts again at index 0.
    m_pointer = -1;
}

void UrlParser::on_scheme_end()
{
    m_url.m_scheme = encode_utf8(m_buffer);
    m_buffer.clear();
    // Tested first because "file" is special as well and would match a branch below.
    if (m_url.m_scheme == "file") {
        m_state = State::File;
    } else if (is_special() && m_base && m_base->m_scheme == m_url.m_scheme) {
        m_state = State::SpecialRelativeOrAuthority;
    } else if (is_special()) {
        m_state = State::SpecialAuthoritySlashes;
    } else if (peek(1) == U'/') {
        m_state = State::PathOrAuthority;
        // Passes the first '/', so on_path_or_authority sees what follows it: a second '/' starts
        // an authority, anything else a path.
        ++m_pointer;
    } else {
        // path_serialization reads the front item, so there must be one even if nothing follows
        // the ':'.
        m_url.m_path.assign(1, std::string {});
        m_url.m_has_opaque_path = true;
        m_state = State::OpaquePath;
    }
}

Result<void> UrlParser::on_no_scheme(char32_t c)
{
    // Against a base with an opaque path, such as mailto:, only a reference starting with '#' can
    // be resolved.
    if (!m_base || (m_base->m_has_opaque_path && c != U'#'))
        return make_error("invalid URL: missing scheme");
    if (m_base->m_has_opaque_path) {
        m_url.m_scheme = m_base->m_scheme;
        m_url.m_path = m_base->m_path;
        m_url.m_has_opaque_path = true;
        m_url.m_query = m_base->m_query;
        start_fragment();
    } else {
        m_state = m_base->m_scheme == "file" ? State::File : State::Relative;
        --m_pointer;
    }
    return {};
}

void UrlParser::on_special_relative_or_authority(char32_t c)
{
    // Two backslashes are not matched here; they get to the same state by way of Relative and
    // RelativeSlash.
    if (c == U'/' && peek(1) == U'/') {
        m_state = State::SpecialAuthorityIgnoreSlashes;
        ++m_pointer;
        return;
    }
    m_state = State::Relative;
    --m_pointer;
}

void UrlParser::on_path_or_authority(char32_t c)
{
    if (c == U'/') {
        m_state = State::Authority;
        return;
    }
    m_state = State::Path;
    --m_pointer;
}

void UrlParser::on_relative(char32_t c)
{
    // Must come before is_slash, which looks at this scheme to decide whether '\' counts as a
    // slash.
    m_url.m_scheme = m_base->m_scheme;
    if (is_slash(c)) {
        m_state = State::RelativeSlash;
        return;
    }
    // Start from the base without its fragment, then replace what the reference gives: an empty
    // one keeps path and query, and "c" against "/a/b?q" gives "/a/c".
    copy_authority_from_base();
    m_url.m_path = m_base->m_path;
    m_url.m_query = m_base->m_query;
    if (c == U'?') {
        start_query();
    } else if (c == U'#') {
        start_fragment();
    } else if (c != end_of_input) {
        m_url.m_query.reset();
        shorten_path();
        m_state = State::Path;
        --m_pointer;
    }
}

void UrlParser::on_relative_slash(char32_t c)
{
    if (is_special() && (c == U'/' || c == U'\\')) {
        m_state = State::SpecialAuthorityIgnoreSlashes;
    } else if (c == U'/') {
        m_state = State::Authority;
    } else {
        // m_path is still empty here, so "/x" keeps the base's host but none of its path.
        copy_authority_from_base();
        m_state = State::Path;
        --m_pointer;
    }
}

}
