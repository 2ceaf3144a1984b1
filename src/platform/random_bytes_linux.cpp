/*
 * Fills a buffer from getrandom, retrying when a signal interrupts it.
 */
#include "platform/random_bytes.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/random.h>

namespace tallygrove {

Result<void> fill_random(std::span<std::uint8_t> bytes)
{
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // A large request may return fewer bytes than asked for, so each call continues after
        // those already filled.
        ssize_t count = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return make_error(std::string("the kernel gave no random bytes: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(count);
    }
    return {};
}

}
