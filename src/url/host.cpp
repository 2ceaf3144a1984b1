/*
 * Decides which kind of host the text is and returns its serialised form, or the error of the step
 * that failed. parse_host looks for '[' first, so IPv6 addresses are recognised for opaque hosts
 * too; opaque text is then only checked and encoded, while the rest becomes an ASCII domain that
 * may prove to be an IPv4 address.
 */
#include "url/host.h"

#include "url/idna.h"
#include "url/ipv4.h"
#include "url/ipv6.h"
#include "url/percent_encoding.h"

namespace tallygrove::url_detail {

namespace {

Error invalid_host()
{
    return make_error("invalid URL: invalid host");
}

// Characters that would change how the rest of the URL is split up if they
// appeared in a host.
bool is_forbidden_host_code_point(char c)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the leading NUL as part of the set; a plain C string would end at it.
    return "\0\t\n\r #/:<>?@[\\]^|"sv.find(c) != std::string_view::npos;
}

[[nodiscard]] Result<std::string> parse_opaque_host(std::string_view input)
{
    for (char c : input) {
        if (is_forbidden_host_code_point(c))
            return invalid_host();
    }
    return percent_encode_utf8(input, EncodeSet::C0Control);
}

[[nodiscard]] Result<std::string> parse_bracketed_ipv6(std::string_view input)
{
    if (input.size() < 2 || input.back() != ']')
        return make_error("invalid URL: unclosed IPv6 address");
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address)
        return address.error();
    return "[" + serialize_ipv6(address.value()) + "]";
}

}

Result<std::string> parse_host(std::string_view input, bool is_opaque)
{
    if (!input.empty() && input.front() == '[')
        return parse_bracketed_ipv6(input);
    if (is_opaque)
        return parse_opaque_host(input);
    if (input.empty())
        return make_error("invalid URL: missing host");
    // Decoding comes first, so that an escaped digit such as "%31" counts as "1" in the number
    // test below.
    auto ascii_domain = domain_to_ascii(percent_decode(input));
    if (!ascii_domain)
        return ascii_domain.error();
    // "1.2.example" stays a domain, while "example.1" must parse as an address and so fails.
    if (!ends_in_a_number(ascii_domain.value()))
        return std::move(ascii_domain).value();
    auto address = parse_ipv4(ascii_domain.value());
    if (!address)
        return address.error();
    return serialize_ipv4(address.value());
}

}
