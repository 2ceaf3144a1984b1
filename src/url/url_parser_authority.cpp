// The authority part of the basic URL parser: slashes, userinfo, host and
// port.

#include "url/url_parser.h"

#include "url/code_points.h"
#include "url/host.h"
#include "url/percent_encoding.h"
#include "url/scheme.h"

namespace tallygrove {

using namespace url_detail;

namespace {

// The highest port plus one; anything at or above it is rejected, and
// accumulating stops there so long digit runs cannot overflow.
constexpr std::uint32_t port_limit = 65536;

}

void UrlParser::on_special_authority_slashes(char32_t c)
{
    m_state = State::SpecialAuthorityIgnoreSlashes;
    if (c == U'/' && peek(1) == U'/')
        ++m_pointer;
    else
        --m_pointer;
}

void UrlParser::on_special_authority_ignore_slashes(char32_t c)
{
    // Any number of extra slashes is tolerated, as browsers always have.
    if (c != U'/' && c != U'\\') {
        m_state = State::Authority;
        --m_pointer;
    }
}

Result<void> UrlParser::on_authority(char32_t c)
{
    if (c == U'@') {
        // Only the last '@' ends the userinfo; earlier ones belong to it.
        if (m_at_sign_seen)
            m_buffer.insert(0, U"%40");
        m_at_sign_seen = true;
        take_userinfo();
        return {};
    }
    if (c == end_of_input || is_slash(c) || c == U'?' || c == U'#') {
        if (m_at_sign_seen && m_buffer.empty())
            return make_error("invalid URL: missing host");
        // Read the same text again, this time as the host.
        m_pointer -= static_cast<std::ptrdiff_t>(m_buffer.size()) + 1;
        m_buffer.clear();
        m_state = State::Host;
        return {};
    }
    m_buffer.push_back(c);
    return {};
}

void UrlParser::take_userinfo()
{
    for (char32_t code_point : m_buffer) {
        if (code_point == U':' && !m_password_token_seen) {
            m_password_token_seen = true;
            continue;
        }
        auto& target = m_password_token_seen ? m_url.m_password : m_url.m_username;
        append_percent_encoded(target, code_point, EncodeSet::Userinfo);
    }
    m_buffer.clear();
}

Result<void> UrlParser::parse_buffer_as_host(State next)
{
    auto host = url_detail::parse_host(encode_utf8(m_buffer), !is_special());
    if (!host)
        return host.error();
    m_url.m_host = std::move(host).value();
    m_buffer.clear();
    m_state = next;
    return {};
}

Result<void> UrlParser::on_host(char32_t c)
{
    if (c == U':' && !m_inside_brackets) {
        if (m_buffer.empty())
            return make_error("invalid URL: missing host");
        return parse_buffer_as_host(State::Port);
    }
    if (c == end_of_input || is_slash(c) || c == U'?' || c == U'#') {
        --m_pointer;
        if (is_special() && m_buffer.empty())
            return make_error("invalid URL: missing host");
        return parse_buffer_as_host(State::PathStart);
    }
    // A ':' inside "[...]" belongs to an IPv6 address, not to the port.
    if (c == U'[')
        m_inside_brackets = true;
    else if (c == U']')
        m_inside_brackets = false;
    m_buffer.push_back(c);
    return {};
}

Result<void> UrlParser::on_port(char32_t c)
{
    if (is_ascii_digit(c)) {
        m_buffer.push_back(c);
        return {};
    }
    if (c != end_of_input && !is_slash(c) && c != U'?' && c != U'#')
        return make_error("invalid URL: invalid port");
    if (!m_buffer.empty()) {
        std::uint32_t port = 0;
        for (char32_t digit : m_buffer) {
            port = port * 10 + (digit - U'0');
            if (port >= port_limit)
                return make_error("invalid URL: port out of range");
        }
        auto const value = static_cast<std::uint16_t>(port);
        if (default_port(m_url.m_scheme) == value)
            m_url.m_port.reset();
        else
            m_url.m_port = value;
        m_buffer.clear();
    }
    m_state = State::PathStart;
    --m_pointer;
    return {};
}

}
