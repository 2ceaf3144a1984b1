/*
 * Writes text to standard error with plain write calls, resuming after partial writes and signals
 * and giving up on any other failure.
 */
#include "platform/error_stream.h"

#include <cerrno>
#include <unistd.h>

namespace tallygrove {

bool write_error_stream(std::string_view text)
{
    while (!text.empty()) {
        auto const written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}
