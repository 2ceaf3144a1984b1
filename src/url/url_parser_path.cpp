// The path, query and fragment states of the basic URL parser.

#include "url/url_parser.h"

#include "url/code_points.h"
#include "url/percent_encoding.h"

namespace tallygrove {

using namespace url_detail;

namespace {

// "%2e" counts as a dot so that an encoded dot cannot sneak a ".." segment
// past the normalisation.
bool is_single_dot_segment(std::string_view segment)
{
    return segment == "." || ascii_lowercase(segment) == "%2e";
}

bool is_double_dot_segment(std::string_view segment)
{
    auto const lowered = ascii_lowercase(segment);
    return lowered == ".." || lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e";
}

}

void UrlParser::start_query()
{
    m_url.m_query = std::string {};
    m_state = State::Query;
}

void UrlParser::start_fragment()
{
    m_url.m_fragment = std::string {};
    m_state = State::Fragment;
}

void UrlParser::shorten_path()
{
    auto& path = m_url.m_path;
    // A file: path never climbs above its drive letter.
    if (m_url.m_scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path.front()))
        return;
    if (!path.empty())
        path.pop_back();
}

void UrlParser::on_path_start(char32_t c)
{
    if (is_special()) {
        m_state = State::Path;
        if (c != U'/' && c != U'\\')
            --m_pointer;
    } else if (c == U'?') {
        start_query();
    } else if (c == U'#') {
        start_fragment();
    } else if (c != end_of_input) {
        m_state = State::Path;
        if (c != U'/')
            --m_pointer;
    }
}

void UrlParser::on_path(char32_t c)
{
    if (c == end_of_input || is_slash(c) || c == U'?' || c == U'#') {
        end_path_segment(c);
        if (c == U'?')
            start_query();
        else if (c == U'#')
            start_fragment();
        return;
    }
    append_percent_encoded(m_segment, c, EncodeSet::Path);
}

void UrlParser::end_path_segment(char32_t c)
{
    auto& path = m_url.m_path;
    // A trailing "." or ".." still leaves a directory: "/a/b/.." is "/a/".
    bool const followed_by_slash = is_slash(c);
    if (is_double_dot_segment(m_segment)) {
        shorten_path();
        if (!followed_by_slash)
            path.emplace_back();
    } else if (is_single_dot_segment(m_segment)) {
        if (!followed_by_slash)
            path.emplace_back();
    } else {
        if (m_url.m_scheme == "file" && path.empty() && is_windows_drive_letter(m_segment))
            m_segment[1] = ':';
        path.push_back(m_segment);
    }
    m_segment.clear();
}

void UrlParser::on_opaque_path(char32_t c)
{
    auto& path = m_url.m_path.front();
    if (c == U'?') {
        start_query();
    } else if (c == U'#') {
        start_fragment();
    } else if (c == U' ') {
        // Parsing strips trailing spaces, so a space just before '?' or '#'
        // is encoded: the path must survive the query or fragment being
        // dropped and the href being parsed again.
        char32_t const next = peek(1);
        path += (next == U'?' || next == U'#') ? "%20" : " ";
    } else if (c != end_of_input) {
        append_percent_encoded(path, c, EncodeSet::C0Control);
    }
}

void UrlParser::on_query(char32_t c)
{
    if (c == U'#') {
        start_fragment();
    } else if (c != end_of_input) {
        // Special schemes also escape "'", matching what browsers have
        // always sent to web servers.
        auto const set = is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
        append_percent_encoded(*m_url.m_query, c, set);
    }
}

void UrlParser::on_fragment(char32_t c)
{
    if (c != end_of_input)
        append_percent_encoded(*m_url.m_fragment, c, EncodeSet::Fragment);
}

}
