#pragma once

// A URL parsed by the WHATWG URL Standard's basic URL parser, with its
// serialisation and origin. Used for the compiled-in hosted application
// address and, later, for classifying page origins.

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallygrove {

// The origin of a URL: a tuple (scheme, host, port) or an opaque origin.
class Origin {
public:
    static Origin opaque() { return Origin {}; }
    static Origin tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port);

    bool is_opaque() const { return m_opaque; }
    std::string const& scheme() const { return m_scheme; }
    std::string const& host() const { return m_host; }
    std::optional<std::uint16_t> port() const { return m_port; }

    // The ASCII serialisation, "null" for an opaque origin.
    std::string serialize() const;

    // Same origin as the URL Standard defines it; two opaque origins are
    // never equal here, since we never keep their identity.
    bool same_origin_as(Origin const& other) const;

private:
    bool m_opaque { true };
    std::string m_scheme;
    std::string m_host;
    std::optional<std::uint16_t> m_port;
};

class Url {
public:
    // Parses `input` against an optional base URL. A failure carries a short
    // description of why the text is not a URL.
    [[nodiscard]] static Result<Url> parse(std::string_view input, Url const* base = nullptr);

    // The serialisation (the href).
    std::string const& href() const { return m_href; }

    // The components as the URL Standard's API exposes them.
    std::string protocol() const;
    std::string username() const;
    std::string password() const;
    std::string host() const;
    std::string hostname() const;
    std::string port() const;
    std::string pathname() const;
    std::string search() const;
    std::string hash() const;

    std::string const& scheme() const { return m_scheme; }
    bool is_special() const;
    Origin origin() const;

private:
    friend class UrlParser;

    // Rebuilds m_href from the components; the parser calls it once done.
    void update_href();
    std::string path_serialization() const;

    // The URL record as the URL Standard describes it. The host is kept in
    // its serialised form, which is all that origins and hrefs need.
    std::string m_href;
    std::string m_scheme;
    std::string m_username;
    std::string m_password;
    std::optional<std::string> m_host;
    std::optional<std::uint16_t> m_port;
    // An opaque path (as in "mailto:a@b") is the single item of m_path.
    std::vector<std::string> m_path;
    bool m_has_opaque_path { false };
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

}
