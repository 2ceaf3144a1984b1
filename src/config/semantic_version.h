#pragma once

// Semantic Versioning 2.0.0: the whole grammar, and nothing around it.

#include "base/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallygrove {

struct SemanticVersion {
    std::uint64_t major { 0 };
    std::uint64_t minor { 0 };
    std::uint64_t patch { 0 };
    // Dot-separated identifiers after "-" and after "+", as written.
    std::vector<std::string> pre_release;
    std::vector<std::string> build;

    bool operator==(SemanticVersion const&) const = default;

    // The canonical text; equal to the parsed text for every valid version.
    std::string text() const;
};

// Parses `text` as a whole. Numbers that do not fit 64 bits are refused.
[[nodiscard]] Result<SemanticVersion> parse_semantic_version(std::string_view text);

}
