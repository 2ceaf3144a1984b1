#pragma once

// The ten fields of a record by position, for the reader and the writer,
// which both walk them in the file's order.

#include "placement/placement_record.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tallygrove::placement {

inline constexpr std::size_t field_count = 10;

inline constexpr std::array<std::string_view, field_count> field_names {
    "width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated", "fullscreen",
};

enum class FieldKind { Size, Position, Flag };

constexpr FieldKind field_kind(std::size_t index)
{
    if (index < 2)
        return FieldKind::Size;
    if (index < 6)
        return FieldKind::Position;
    return FieldKind::Flag;
}

constexpr std::string_view field_name(std::size_t index) { return field_names[index]; }

constexpr std::optional<std::size_t> field_index(std::string_view name)
{
    for (std::size_t index = 0; index < field_count; ++index) {
        if (field_names[index] == name)
            return index;
    }
    return std::nullopt;
}

// Each returns null when `index` is not of its kind; const follows `Record`.
template<typename Record>
auto* size_field(Record& record, std::size_t index)
{
    std::array fields { &record.width, &record.height };
    return index < 2 ? fields[index] : nullptr;
}

template<typename Record>
auto* position_field(Record& record, std::size_t index)
{
    std::array fields { &record.x, &record.y, &record.prev_x, &record.prev_y };
    return index >= 2 && index < 6 ? fields[index - 2] : nullptr;
}

template<typename Record>
auto* flag_field(Record& record, std::size_t index)
{
    std::array fields { &record.maximized, &record.visible, &record.decorated, &record.fullscreen };
    return index >= 6 && index < field_count ? fields[index - 6] : nullptr;
}

}
