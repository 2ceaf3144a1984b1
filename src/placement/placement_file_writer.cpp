#include "placement/placement_file_writer.h"

#include "placement/placement_fields.h"

#include <nlohmann/json.hpp>

namespace tallygrove::placement {
namespace {

std::string field_value(PlacementRecord const& record, std::size_t index)
{
    switch (field_kind(index)) {
    case FieldKind::Size:
        return std::to_string(*size_field(record, index));
    case FieldKind::Position:
        return std::to_string(*position_field(record, index));
    case FieldKind::Flag:
        return *flag_field(record, index) ? "true" : "false";
    }
    return {};
}

void append_record(std::string& out, PlacementRecord const& record)
{
    out += "{\n";
    for (std::size_t index = 0; index < field_count; ++index) {
        if (index > 0)
            out += ",\n";
        out += "    \"";
        out += field_name(index);
        out += "\": ";
        out += field_value(record, index);
    }
    out += "\n  }";
}

}

std::string write_placement_file(PlacementTable const& records)
{
    if (records.empty())
        return "{}";
    // The library quotes and escapes the labels. The layout around them is
    // spelled out here: its own pretty printer needs an ordered object,
    // whose inserts are linear, for the fixed field order.
    std::string out = "{\n";
    bool first = true;
    for (auto const& [label, record] : records) {
        if (!first)
            out += ",\n";
        first = false;
        out += "  ";
        // A label that is not valid UTF-8 (only a window's own label could
        // be) is written with U+FFFD for the bad bytes, not a failed save.
        out += nlohmann::json(label).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out += ": ";
        append_record(out, record);
    }
    out += "\n}";
    return out;
}

}
