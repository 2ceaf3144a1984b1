/*
 * Builds the text of a parsed URL, its components and its origin from the stored record.
 * Url::parse hands the work to UrlParser, which fills the fields and calls update_href at the end;
 * the component getters derive their strings from the fields on each call. A missing part and an
 * empty one differ in the href but can look the same through the getters.
 */
#include "url/url.h"

#include "url/scheme.h"
#include "url/url_parser.h"

namespace tallygrove {

using namespace url_detail;

namespace {

std::string serialize_port(std::optional<std::uint16_t> port)
{
    return port ? std::to_string(*port) : std::string {};
}

}

Origin Origin::tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port)
{
    // A new Origin starts out opaque, so the flag has to be cleared here.
    Origin origin;
    origin.m_opaque = false;
    origin.m_scheme = std::move(scheme);
    origin.m_host = std::move(host);
    origin.m_port = port;
    return origin;
}

std::string Origin::serialize() const
{
    if (m_opaque)
        return "null";
    auto result = m_scheme + "://" + m_host;
    if (m_port)
        result += ":" + serialize_port(m_port);
    return result;
}

bool Origin::same_origin_as(Origin const& other) const
{
    if (m_opaque || other.m_opaque)
        return false;
    // Plain comparison works because the parser drops default ports: port 443 on https is stored
    // as no port.
    return m_scheme == other.m_scheme && m_host == other.m_host && m_port == other.m_port;
}

Result<Url> Url::parse(std::string_view input, Url const* base)
{
    return UrlParser { input, base }.run();
}

std::string Url::protocol() const { return m_scheme + ":"; }
std::string Url::username() const { return m_username; }
std::string Url::password() const { return m_password; }
std::string Url::hostname() const { return m_host.value_or(std::string {}); }
std::string Url::port() const { return serialize_port(m_port); }
std::string Url::pathname() const { return path_serialization(); }

std::string Url::host() const
{
    if (!m_host)
        return {};
    return m_port ? *m_host + ":" + serialize_port(m_port) : *m_host;
}

std::string Url::search() const
{
    // An empty query gives an empty string here, although the href keeps its '?'.
    return m_query && !m_query->empty() ? "?" + *m_query : std::string {};
}

std::string Url::hash() const
{
    return m_fragment && !m_fragment->empty() ? "#" + *m_fragment : std::string {};
}

bool Url::is_special() const
{
    return is_special_scheme(m_scheme);
}

Origin Url::origin() const
{
    if (m_scheme == "blob") {
        // A blob: URL made by a page carries that page's origin inside it.
        auto inner = Url::parse(path_serialization());
        // Just http and https are accepted, so the recursive call cannot meet another blob: and
        // ends after one level.
        if (inner && (inner.value().m_scheme == "http" || inner.value().m_scheme == "https"))
            return inner.value().origin();
        return Origin::opaque();
    }
    bool const has_tuple_origin = m_scheme == "http" || m_scheme == "https" || m_scheme == "ws"
        || m_scheme == "wss" || m_scheme == "ftp";
    if (!has_tuple_origin)
        return Origin::opaque();
    return Origin::tuple(m_scheme, m_host.value_or(std::string {}), m_port);
}

std::string Url::path_serialization() const
{
    // An opaque path needs its one item in m_path, since front() on an empty vector is undefined.
    if (m_has_opaque_path)
        return m_path.front();
    std::string result;
    for (auto const& segment : m_path) {
        result.push_back('/');
        result += segment;
    }
    return result;
}

void Url::update_href()
{
    m_href = m_scheme + ":";
    if (m_host) {
        m_href += "//";
        if (!m_username.empty() || !m_password.empty()) {
            m_href += m_username;
            // A password without a user name gives ":pw@".
            if (!m_password.empty())
                m_href += ":" + m_password;
            m_href.push_back('@');
        }
        m_href += host();
    } else if (!m_has_opaque_path && m_path.size() > 1 && m_path.front().empty()) {
        // Without this, a path starting "//" would read back as a host.
        m_href += "/.";
    }
    m_href += path_serialization();
    if (m_query)
        m_href += "?" + *m_query;
    if (m_fragment)
        m_href += "#" + *m_fragment;
}

}
