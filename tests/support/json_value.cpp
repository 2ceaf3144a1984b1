/*
 * Parses JSON by recursive descent into a tree of JsonValue objects and looks members up in it.
 * JsonValue::parse() creates a JsonReader, whose read methods share one position in the text.
 * read_value() skips leading whitespace and chooses a method by the next character; read_array()
 * and read_object() call it again for their contents and skip the whitespace after each item
 * themselves. The first error ends the parse and is handed up through the callers, carrying the
 * offset reached. The reader only views the text, while the finished values own their strings.
 */
#include "support/json_value.h"

#include "url/code_points.h"

#include <algorithm>
#include <charconv>

namespace tallygrove::test {

namespace {

using url_detail::append_utf8;

// Deep enough for any data file we read, shallow enough that hostile input
// cannot exhaust the stack.
constexpr int max_depth = 256;

bool is_json_whitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns 0 for bytes that cannot start a sequence: continuation bytes 0x80 to 0xBF, 0xC0 and
// 0xC1, which could only begin overlong forms, and 0xF5 upwards, which would pass U+10FFFF.
std::size_t utf8_lead_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

int hex_value(char c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8_sequence_length(std::string_view text)
{
    auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The text must not be empty, since the first byte is read unchecked; read_string() tests for
    // the end beforehand.
    auto const lead = byte(0);
    auto const length = utf8_lead_length(lead);
    if (length == 0 || length > text.size())
        return 0;
    // Only the second byte has special limits. They shut out overlong forms after 0xE0 and 0xF0,
    // surrogates after 0xED and values above U+10FFFF after 0xF4. ED A0 80, for instance, would be
    // U+D800 and fails because 0xA0 is above 0x9F.
    unsigned char lower = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned char upper = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    for (std::size_t i = 1; i < length; ++i) {
        if (byte(i) < lower || byte(i) > upper)
            return 0;
        lower = 0x80;
        upper = 0xBF;
    }
    return length;
}

}

class JsonReader {
public:
    explicit JsonReader(std::string_view text)
        : m_text(text)
    {
    }

    [[nodiscard]] Result<JsonValue> read_document();

private:
    [[nodiscard]] Result<JsonValue> read_value();
    [[nodiscard]] Result<JsonValue> read_literal();
    [[nodiscard]] Result<JsonValue> read_number();
    [[nodiscard]] Result<JsonValue> read_array();
    [[nodiscard]] Result<JsonValue> read_object();
    [[nodiscard]] Result<std::string> read_string();
    [[nodiscard]] Result<void> read_escape(std::string& out);
    [[nodiscard]] Result<char32_t> read_hex4();

    Error error(std::string_view what) const
    {
        return make_error("JSON: " + std::string(what) + " at offset " + std::to_string(m_position));
    }
    bool at_end() const { return m_position >= m_text.size(); }
    // The '\0' at the end matches no digit, quote or bracket, so callers can test the character
    // without checking for the end first.
    char current() const { return at_end() ? '\0' : m_text[m_position]; }
    void skip_whitespace()
    {
        while (!at_end() && is_json_whitespace(m_text[m_position]))
            ++m_position;
    }
    bool consume(char expected)
    {
        if (at_end() || m_text[m_position] != expected)
            return false;
        ++m_position;
        return true;
    }

    std::string_view m_text;
    std::size_t m_position { 0 };
    int m_depth { 0 };
};

Result<JsonValue> JsonReader::read_document()
{
    auto value = read_value();
    if (!value)
        return value;
    skip_whitespace();
    if (!at_end())
        return error("unexpected text after the value");
    return value;
}

Result<JsonValue> JsonReader::read_value()
{
    skip_whitespace();
    char const c = current();
    if (c == '{' || c == '[') {
        // Counts the containers open at this point, so siblings do not add up: 256 nested arrays
        // are accepted and the 257th is refused.
        if (++m_depth > max_depth)
            return error("nesting too deep");
        auto value = c == '{' ? read_object() : read_array();
        --m_depth;
        return value;
    }
    if (c == '"') {
        auto text = read_string();
        if (!text)
            return text.error();
        JsonValue value;
        value.m_kind = JsonValue::Kind::String;
        value.m_string = std::move(text).value();
        return value;
    }
    if (c == '-' || is_digit(c))
        return read_number();
    return read_literal();
}

Result<JsonValue> JsonReader::read_literal()
{
    // Matches a prefix only. For "truex" this returns true and leaves the "x", which the caller
    // then rejects as unexpected text. For null the default kind already fits.
    auto rest = m_text.substr(m_position);
    JsonValue value;
    std::string_view word;
    if (rest.starts_with("true")) {
        word = "true";
        value.m_kind = JsonValue::Kind::Boolean;
        value.m_boolean = true;
    } else if (rest.starts_with("false")) {
        word = "false";
        value.m_kind = JsonValue::Kind::Boolean;
    } else if (rest.starts_with("null")) {
        word = "null";
    } else {
        return error(at_end() ? "unexpected end of input" : "unexpected character");
    }
    m_position += word.size();
    return value;
}

Result<JsonValue> JsonReader::read_number()
{
    auto const start = m_position;
    consume('-');
    auto digits = [this] {
        auto const before = m_position;
        while (is_digit(current()))
            ++m_position;
        return m_position - before;
    };
    // A zero must stand alone before the point or exponent: "0.5" and "-0" pass, "01" does not.
    if (consume('0')) {
        if (is_digit(current()))
            return error("leading zero in number");
    } else if (digits() == 0) {
        return error("missing digits in number");
    }
    if (consume('.') && digits() == 0)
        return error("missing digits after decimal point");
    if (consume('e') || consume('E')) {
        if (!consume('+'))
            consume('-');
        if (digits() == 0)
            return error("missing digits in exponent");
    }
    JsonValue value;
    value.m_kind = JsonValue::Kind::Number;
    auto const* first = m_text.data() + start;
    // The scan above has settled the grammar, so this only converts the same characters. A value
    // too large for a double, such as 1e999, ends as an error instead of infinity.
    auto [end, status] = std::from_chars(first, m_text.data() + m_position, value.m_number);
    if (status != std::errc {} || end != m_text.data() + m_position)
        return error("number out of range");
    return value;
}

Result<JsonValue> JsonReader::read_array()
{
    ++m_position;
    JsonValue array;
    array.m_kind = JsonValue::Kind::Array;
    skip_whitespace();
    // An empty array is recognised only here. After a comma read_value() must find an item, so
    // "[1,]" fails at the bracket.
    if (consume(']'))
        return array;
    while (true) {
        auto item = read_value();
        if (!item)
            return item;
        array.m_items.push_back(std::move(item).value());
        skip_whitespace();
        if (consume(']'))
            return array;
        if (!consume(','))
            return error("expected ',' or ']'");
    }
}

Result<JsonValue> JsonReader::read_object()
{
    ++m_position;
    JsonValue object;
    object.m_kind = JsonValue::Kind::Object;
    skip_whitespace();
    if (consume('}'))
        return object;
    while (true) {
        skip_whitespace();
        if (current() != '"')
            return error("expected a member name");
        auto key = read_string();
        if (!key)
            return key.error();
        if (object.find(key.value()))
            return error("duplicate member name");
        skip_whitespace();
        if (!consume(':'))
            return error("expected ':'");
        auto item = read_value();
        if (!item)
            return item;
        // Name and value are added together, once the value has been read, which keeps the two
        // lists parallel for find().
        object.m_keys.push_back(std::move(key).value());
        object.m_items.push_back(std::move(item).value());
        skip_whitespace();
        if (consume('}'))
            return object;
        if (!consume(','))
            return error("expected ',' or '}'");
    }
}

Result<std::string> JsonReader::read_string()
{
    ++m_position;
    std::string result;
    while (true) {
        if (at_end())
            return error("unterminated string");
        char const c = m_text[m_position];
        if (c == '"') {
            ++m_position;
            return result;
        }
        if (c == '\\') {
            if (auto escape = read_escape(result); !escape)
                return escape.error();
            continue;
        }
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20)
            return error("unescaped control character in string");
        auto const length = utf8_sequence_length(m_text.substr(m_position));
        if (length == 0)
            return error("invalid UTF-8 in string");
        result.append(m_text.substr(m_position, length));
        m_position += length;
    }
}

Result<void> JsonReader::read_escape(std::string& out)
{
    ++m_position;
    // Pairs of characters: the letter after the backslash, then the character it stands for. The
    // loop steps by two so that only the first of each pair is compared.
    static constexpr std::string_view escapes = "\"\"\\\\//b\bf\fn\nr\rt\t";
    char const c = current();
    for (std::size_t i = 0; i < escapes.size(); i += 2) {
        if (escapes[i] == c) {
            out.push_back(escapes[i + 1]);
            ++m_position;
            return {};
        }
    }
    if (c != 'u')
        return error("invalid escape");
    ++m_position;
    auto unit = read_hex4();
    if (!unit)
        return unit.error();
    char32_t code_point = unit.value();
    bool const high = code_point >= 0xD800 && code_point <= 0xDBFF;
    bool const low_follows = m_text.substr(m_position).starts_with("\\u");
    if (high && low_follows) {
        auto const saved = m_position;
        m_position += 2;
        auto low = read_hex4();
        if (low && low.value() >= 0xDC00 && low.value() <= 0xDFFF)
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low.value() - 0xDC00);
        else
            m_position = saved;
    }
    bool const lone_surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    append_utf8(out, lone_surrogate ? 0xFFFD : code_point);
    return {};
}

Result<char32_t> JsonReader::read_hex4()
{
    // The position never passes the end of the text, so the unsigned subtraction cannot wrap.
    if (m_text.size() - m_position < 4)
        return error("truncated \\u escape");
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        char const c = m_text[m_position++];
        int const digit = hex_value(c);
        if (digit < 0)
            return error("invalid \\u escape");
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
}

Result<JsonValue> JsonValue::parse(std::string_view text)
{
    return JsonReader { text }.read_document();
}

std::string const& JsonValue::as_string() const
{
    // The function returns a reference, so the empty result needs an object that outlives the
    // call.
    static std::string const empty;
    return m_kind == Kind::String ? m_string : empty;
}

JsonValue const* JsonValue::find(std::string_view key) const
{
    if (m_kind != Kind::Object)
        return nullptr;
    // A linear search over the names; the index found is also that of the value. The pointer
    // returned refers into this object and lasts no longer than it does.
    auto it = std::find(m_keys.begin(), m_keys.end(), key);
    return it == m_keys.end() ? nullptr : &m_items[static_cast<std::size_t>(it - m_keys.begin())];
}

}
