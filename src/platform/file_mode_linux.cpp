#include "platform/file_mode.h"

#include <fstream>
#include <string>

namespace tallygrove {

mode_t usual_file_mode()
{
    // umask() cannot be read without setting it, which would race with
    // other threads; the kernel reports it here since Linux 4.7.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 0644;
}

}
