#pragma once

// The URL Standard's basic URL parser as a state machine over code points.
// The states are split over url_parser*.cpp by the part of the URL they
// read: scheme and relative resolution, authority, file, and path onwards.

#include "url/url.h"

#include <cstddef>
#include <string>

namespace tallygrove {

class UrlParser {
public:
    UrlParser(std::string_view input, Url const* base);

    [[nodiscard]] Result<Url> run();

private:
    enum class State {
        SchemeStart,
        Scheme,
        NoScheme,
        SpecialRelativeOrAuthority,
        PathOrAuthority,
        Relative,
        RelativeSlash,
        SpecialAuthoritySlashes,
        SpecialAuthorityIgnoreSlashes,
        Authority,
        Host,
        Port,
        File,
        FileSlash,
        FileHost,
        PathStart,
        Path,
        OpaquePath,
        Query,
        Fragment,
    };

    [[nodiscard]] Result<void> step(char32_t c);

    // url_parser.cpp
    void on_scheme_start(char32_t c);
    void on_scheme(char32_t c);
    void on_scheme_end();
    [[nodiscard]] Result<void> on_no_scheme(char32_t c);
    void on_special_relative_or_authority(char32_t c);
    void on_path_or_authority(char32_t c);
    void on_relative(char32_t c);
    void on_relative_slash(char32_t c);

    // url_parser_authority.cpp
    void on_special_authority_slashes(char32_t c);
    void on_special_authority_ignore_slashes(char32_t c);
    [[nodiscard]] Result<void> on_authority(char32_t c);
    void take_userinfo();
    [[nodiscard]] Result<void> on_host(char32_t c);
    [[nodiscard]] Result<void> parse_buffer_as_host(State next);
    [[nodiscard]] Result<void> on_port(char32_t c);

    // url_parser_file.cpp
    void on_file(char32_t c);
    void on_file_slash(char32_t c);
    [[nodiscard]] Result<void> on_file_host(char32_t c);

    // url_parser_path.cpp
    void on_path_start(char32_t c);
    void on_path(char32_t c);
    void end_path_segment(char32_t c);
    void on_opaque_path(char32_t c);
    void on_query(char32_t c);
    void on_fragment(char32_t c);
    void shorten_path();
    void start_query();
    void start_fragment();

    // The code point `offset` places after the current one, or end_of_input.
    char32_t peek(std::ptrdiff_t offset) const;
    std::u32string_view remaining_from_pointer() const;
    bool is_special() const;
    // '/' always ends a component; '\' does too in special URLs.
    bool is_slash(char32_t c) const;
    void copy_authority_from_base();

    std::u32string m_input;
    Url const* m_base;
    Url m_url;
    State m_state { State::SchemeStart };
    std::ptrdiff_t m_pointer { 0 };
    // Scheme, authority and host text collected so far.
    std::u32string m_buffer;
    // The path segment being collected, already percent-encoded.
    std::string m_segment;
    bool m_at_sign_seen { false };
    bool m_inside_brackets { false };
    bool m_password_token_seen { false };
};

}
