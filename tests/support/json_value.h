#pragma once

// A small, strict JSON reader for test data files. It accepts exactly the
// JSON grammar (no comments, trailing commas or leading zeros) so that a
// broken data file fails loudly instead of silently dropping cases.

#include "base/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace tallygrove::test {

class JsonValue {
public:
    enum class Kind {
        Null,
        Boolean,
        Number,
        String,
        Array,
        Object,
    };

    // Strings come out as UTF-8. A lone surrogate escape ("\ud800") becomes
    // U+FFFD, as it does when a browser hands such a string to a web API.
    [[nodiscard]] static Result<JsonValue> parse(std::string_view text);

    Kind kind() const { return m_kind; }
    bool is_null() const { return m_kind == Kind::Null; }
    bool is_string() const { return m_kind == Kind::String; }
    bool is_object() const { return m_kind == Kind::Object; }
    bool is_array() const { return m_kind == Kind::Array; }

    // The accessors return a neutral value (false, 0, "", empty list) when
    // the kind does not match, so a test reading a malformed entry fails on
    // its assertions rather than crashing.
    bool as_boolean() const { return m_kind == Kind::Boolean && m_boolean; }
    double as_number() const { return m_kind == Kind::Number ? m_number : 0.0; }
    std::string const& as_string() const;

    // Array elements, or object member values in document order.
    std::vector<JsonValue> const& items() const { return m_items; }
    // Object member names, parallel to items().
    std::vector<std::string> const& keys() const { return m_keys; }

    // The member named `key`, or nullptr if this is not an object or has no
    // such member.
    JsonValue const* find(std::string_view key) const;

private:
    friend class JsonReader;

    Kind m_kind { Kind::Null };
    bool m_boolean { false };
    double m_number { 0.0 };
    std::string m_string;
    std::vector<std::string> m_keys;
    std::vector<JsonValue> m_items;
};

}
