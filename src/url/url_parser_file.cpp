// The file: states of the basic URL parser. file: URLs have their own
// relative resolution, keep Windows drive letters as path roots, and treat
// "localhost" as no host at all.

#include "url/url_parser.h"

#include "url/code_points.h"
#include "url/host.h"

namespace tallygrove {

using namespace url_detail;

namespace {

bool ends_file_host(char32_t c)
{
    return c == end_of_input || c == U'/' || c == U'\\' || c == U'?' || c == U'#';
}

}

void UrlParser::on_file(char32_t c)
{
    m_url.m_scheme = "file";
    m_url.m_host = std::string {};
    if (c == U'/' || c == U'\\') {
        m_state = State::FileSlash;
        return;
    }
    if (!m_base || m_base->m_scheme != "file") {
        m_state = State::Path;
        --m_pointer;
        return;
    }
    m_url.m_host = m_base->m_host;
    m_url.m_path = m_base->m_path;
    m_url.m_query = m_base->m_query;
    if (c == U'?') {
        start_query();
    } else if (c == U'#') {
        start_fragment();
    } else if (c != end_of_input) {
        m_url.m_query.reset();
        // A relative reference that names a drive replaces the whole path.
        if (starts_with_windows_drive_letter(remaining_from_pointer()))
            m_url.m_path.clear();
        else
            shorten_path();
        m_state = State::Path;
        --m_pointer;
    }
}

void UrlParser::on_file_slash(char32_t c)
{
    if (c == U'/' || c == U'\\') {
        m_state = State::FileHost;
        return;
    }
    if (m_base && m_base->m_scheme == "file") {
        m_url.m_host = m_base->m_host;
        // "/x" against "file:///C:/y" stays on drive C:.
        auto const& base_path = m_base->m_path;
        if (!starts_with_windows_drive_letter(remaining_from_pointer()) && !base_path.empty()
            && is_normalized_windows_drive_letter(base_path.front()))
            m_url.m_path.push_back(base_path.front());
    }
    m_state = State::Path;
    --m_pointer;
}

Result<void> UrlParser::on_file_host(char32_t c)
{
    if (!ends_file_host(c)) {
        m_buffer.push_back(c);
        return {};
    }
    --m_pointer;
    auto text = encode_utf8(m_buffer);
    if (is_windows_drive_letter(text)) {
        // "file://C:/x" names a drive, not a host: the letters carry on as
        // the first path segment.
        m_segment = std::move(text);
        m_buffer.clear();
        m_state = State::Path;
        return {};
    }
    if (text.empty()) {
        m_url.m_host = std::string {};
        m_state = State::PathStart;
        return {};
    }
    auto host = url_detail::parse_host(text, false);
    if (!host)
        return host.error();
    m_url.m_host = host.value() == "localhost" ? std::string {} : std::move(host).value();
    m_buffer.clear();
    m_state = State::PathStart;
    return {};
}

}
