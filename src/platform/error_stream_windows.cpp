#include "platform/error_stream.h"

#include <windows.h>

namespace tallygrove {

bool write_error_stream(std::string_view text)
{
    // A GUI program's standard error is whatever handle its parent gave it,
    // or none at all.
    HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE)
        return false;
    while (!text.empty()) {
        DWORD written = 0;
        auto const chunk = static_cast<DWORD>(text.size() > 0x10000 ? 0x10000 : text.size());
        if (!WriteFile(stream, text.data(), chunk, &written, nullptr) || written == 0)
            return false;
        text.remove_prefix(written);
    }
    return true;
}

}
