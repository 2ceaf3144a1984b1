#pragma once

#include <string_view>

namespace tallygrove {

// Writes all of `text` to the process's standard error, directly and not
// through the C library's stream, whose lock a waiting write would hold
// against every other user of it. Waits as long as the stream makes it;
// false when the stream refuses the text.
bool write_error_stream(std::string_view text);

}
