#pragma once

// The place in the source where a call stands, filled in at the call site.
// std::source_location would do, but clang 14 with GCC 12's standard library
// lacks the builtin it needs, and the sanitizer tree is built with clang.
// Can go once both compilers we build with support std::source_location.

namespace tallygrove {

struct SourcePlace {
    char const* file;
    unsigned line;

    static constexpr SourcePlace current(char const* file = __builtin_FILE(), unsigned line = __builtin_LINE())
    {
        return { file, line };
    }
};

}
