/*
 * Parses the placement file from the JSON library's events straight into a table, without building
 * a document first. The outer object maps window labels to records, each either an object with
 * named fields or an array of values in field_names order. The current place decides what an event
 * means; a scalar meant for a field is checked and stored in the record being built, which joins
 * the table only when its closing bracket finds it complete. The first refusal stops the parse and
 * gives up the whole table, records already read included.
 */
#include "placement/placement_file_reader.h"

#include "placement/placement_fields.h"

#include <bitset>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace tallygrove::placement {
namespace {

using Json = nlohmann::json;

// One scalar as the lexer saw it. Fractions and exponents never get here:
// they are refused as soon as they are seen.
struct Scalar {
    // Tells which one of the three members below holds the value; the others stay at their
    // defaults.
    enum class Kind { Unsigned, Negative, Boolean } kind;
    std::uint64_t magnitude { 0 };
    std::int64_t negative { 0 };
    bool flag { false };
};

// Checks the kind and range before narrowing, so a value that does not fit is refused instead of
// wrapped, and the record's field keeps what it had.
bool store(PlacementRecord& record, std::size_t index, Scalar const& value)
{
    switch (field_kind(index)) {
    case FieldKind::Size:
        if (value.kind == Scalar::Kind::Negative && value.negative == 0) {
            // "-0" is still the integer zero.
            *size_field(record, index) = 0;
            return true;
        }
        // 4294967295 is the largest size taken; 4294967296 is refused.
        if (value.kind != Scalar::Kind::Unsigned || value.magnitude > std::numeric_limits<std::uint32_t>::max())
            return false;
        *size_field(record, index) = static_cast<std::uint32_t>(value.magnitude);
        return true;
    case FieldKind::Position:
        if (value.kind == Scalar::Kind::Unsigned && value.magnitude <= std::numeric_limits<std::int32_t>::max()) {
            *position_field(record, index) = static_cast<std::int32_t>(value.magnitude);
            return true;
        }
        // -2147483648 still fits and -2147483649 does not. "-0" passes here too, so positions need
        // no case of their own for it.
        if (value.kind == Scalar::Kind::Negative && value.negative >= std::numeric_limits<std::int32_t>::min()) {
            *position_field(record, index) = static_cast<std::int32_t>(value.negative);
            return true;
        }
        return false;
    case FieldKind::Flag:
        if (value.kind != Scalar::Kind::Boolean)
            return false;
        *flag_field(record, index) = value.flag;
        return true;
    }
    return false;
}

// Walks the lexer's events with an explicit state, refusing at the first
// event the accepted form does not allow. Returning false stops the parse.
class StrictTableReader final : public nlohmann::json_sax<Json> {
public:
    PlacementTable table;
    std::string refusal;

    bool null() override { return scalar(std::nullopt, "null"); }
    bool boolean(bool value) override { return scalar(Scalar { Scalar::Kind::Boolean, 0, 0, value }, "a flag"); }
    bool number_integer(number_integer_t value) override
    {
        // The lexer reports an integer here when it is written with a minus sign, which is why
        // "-0" arrives as Negative with the value 0.
        return scalar(Scalar { Scalar::Kind::Negative, 0, value, false }, "a negative integer");
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        return scalar(Scalar { Scalar::Kind::Unsigned, value, 0, false }, "an integer");
    }
    bool number_float(number_float_t, string_t const&) override
    {
        return scalar(std::nullopt, "a number with a fraction or exponent");
    }
    bool string(string_t&) override { return scalar(std::nullopt, "a string"); }
    bool binary(binary_t&) override { return scalar(std::nullopt, "binary data"); }

    bool start_object(std::size_t) override
    {
        switch (m_place) {
        case Place::Start:
            m_place = Place::Table;
            return true;
        case Place::Table:
            // Each object record starts afresh; marks left from the record before would hide a
            // missing field or report a false repeat.
            m_record = {};
            m_seen.reset();
            m_pending = Pending::None;
            m_place = Place::ObjectRecord;
            return true;
        default:
            return nested("an object");
        }
    }

    bool end_object() override
    {
        if (m_place == Place::Skipping)
            return leave_skipped();
        // The outer object closes. An empty one comes here directly and gives an empty table.
        if (m_place == Place::Table) {
            m_place = Place::Done;
            return true;
        }
        if (m_seen.all())
            return commit();
        return refuse("record \"" + m_label + "\" lacks \"" + std::string(field_name(first_missing())) + "\"");
    }

    bool start_array(std::size_t) override
    {
        if (m_place == Place::Table) {
            // m_seen is left alone: an array record has no names, and the count in m_index shows
            // whether it is complete.
            m_record = {};
            m_index = 0;
            m_place = Place::ArrayRecord;
            return true;
        }
        if (m_place == Place::Start)
            return refuse("the file's value is not an object");
        return nested("an array");
    }

    bool end_array() override
    {
        if (m_place == Place::Skipping)
            return leave_skipped();
        // Only too few values can fail here, since an eleventh is already refused when it arrives.
        if (m_index != field_count)
            return refuse("record \"" + m_label + "\" holds " + std::to_string(m_index) + " values, not ten");
        return commit();
    }

    bool key(string_t& name) override
    {
        if (m_place == Place::Table) {
            m_label = name;
            return true;
        }
        if (m_place == Place::Skipping)
            return true;
        auto index = field_index(name);
        if (!index) {
            // An unknown name is no error. It is not marked as seen either, so it may repeat.
            m_pending = Pending::Skip;
            return true;
        }
        // Without this test, a repeated field would silently overwrite the first value.
        if (m_seen.test(*index))
            return refuse("record \"" + m_label + "\" repeats \"" + name + "\"");
        m_seen.set(*index);
        m_pending = Pending::Field;
        m_index = *index;
        return true;
    }

    bool parse_error(std::size_t position, std::string const&, nlohmann::detail::exception const& failure) override
    {
        refusal = "not JSON at byte " + std::to_string(position) + ": " + failure.what();
        return false;
    }

private:
    enum class Place { Start, Table, ObjectRecord, ArrayRecord, Skipping, Done };
    enum class Pending { None, Field, Skip };

    // Takes the scalar events of both record forms. An empty `value` stands for a kind that no
    // field accepts, which is still fine inside a skipped value.
    bool scalar(std::optional<Scalar> value, char const* what)
    {
        switch (m_place) {
        case Place::Skipping:
            return true;
        case Place::ObjectRecord:
            if (m_pending == Pending::Skip) {
                m_pending = Pending::None;
                return true;
            }
            m_pending = Pending::None;
            return field_value(value, what);
        case Place::ArrayRecord:
            // Must come before field_value, which would otherwise use m_index to look up a name
            // past the end of field_names.
            if (m_index >= field_count)
                return refuse("record \"" + m_label + "\" holds more than ten values");
            return field_value(value, what);
        case Place::Start:
            return refuse("the file's value is not an object");
        default:
            return refuse("the value of \"" + m_label + "\" is " + what + ", not a record");
        }
    }

    // m_index names the target field in both forms: key() sets it for an object record, while an
    // array record counts it up from 0, so [800, 600, ...] fills width and then height.
    bool field_value(std::optional<Scalar> const& value, char const* what)
    {
        if (!value || !store(m_record, m_index, *value))
            return refuse("\"" + std::string(field_name(m_index)) + "\" of \"" + m_label + "\" is " + what
                + " of the wrong kind or out of range");
        if (m_place == Place::ArrayRecord)
            ++m_index;
        return true;
    }

    bool nested(char const* what)
    {
        if (m_place == Place::Skipping) {
            ++m_skip_depth;
            return true;
        }
        if (m_place == Place::ObjectRecord && m_pending == Pending::Skip) {
            m_pending = Pending::None;
            m_place = Place::Skipping;
            // Counts the skipped value's own bracket. For "extra": {"a": [1]} the depth goes 1, 2,
            // 1, 0, and at 0 the reader is back in the record.
            m_skip_depth = 1;
            return true;
        }
        return refuse(std::string("a field of \"") + m_label + "\" cannot be " + what);
    }

    bool leave_skipped()
    {
        if (--m_skip_depth == 0)
            m_place = Place::ObjectRecord;
        return true;
    }

    bool commit()
    {
        // Assigning, not inserting: the later of two equal labels wins.
        table[m_label] = m_record;
        m_place = Place::Table;
        return true;
    }

    std::size_t first_missing() const
    {
        for (std::size_t index = 0; index < field_count; ++index) {
            if (!m_seen.test(index))
                return index;
        }
        // Not reached from end_object, which calls this only when some field is missing.
        return 0;
    }

    bool refuse(std::string reason)
    {
        refusal = std::move(reason);
        return false;
    }

    Place m_place { Place::Start };
    // What the latest key in an object record asks for: store the next value or skip it.
    Pending m_pending { Pending::None };
    std::string m_label;
    PlacementRecord m_record;
    std::bitset<field_count> m_seen;
    // The field that the next value belongs to; in an array record also the number of values
    // stored so far.
    std::size_t m_index { 0 };
    std::size_t m_skip_depth { 0 };
};

}

Result<PlacementTable> read_placement_file(std::string_view bytes)
{
    // Two things the library's reader cannot be told to refuse are checked
    // here first. It skips a leading byte-order mark without a word, while
    // the accepted form allows only white space around the value.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return make_error("the file starts with a byte-order mark");
    // The lexer also takes a NUL byte for the end of the input and ignores
    // whatever follows it. No JSON text holds a raw NUL, in a string or out.
    if (bytes.find('\0') != std::string_view::npos)
        return make_error("the file holds a NUL byte");
    StrictTableReader reader;
    bool parsed = false;
    try {
        // The last argument makes the parser refuse anything but white space after the value.
        // Syntax errors arrive through parse_error, so the catch is for exceptions such as a
        // failed allocation.
        parsed = Json::sax_parse(bytes.begin(), bytes.end(), &reader, nlohmann::json::input_format_t::json, true);
    } catch (std::exception const& failure) {
        return make_error(std::string("the file could not be read: ") + failure.what());
    }
    if (!parsed)
        return make_error(reader.refusal.empty() ? "the file is not usable" : reader.refusal);
    return std::move(reader.table);
}

}
