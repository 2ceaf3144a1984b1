// Saves the new crash table into FOLDER, to be killed part way by the crash
// harness. KIND "atomic" runs the placement memory's own save step; KIND
// "truncating" is a deliberately non-atomic writer (truncate, then write in
// pieces), kept only to show that the harness can tell the difference.

#include "crash_tables.h"
#include "placement/placement_file_writer.h"
#include "placement/placement_memory.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

using namespace tallygrove;
using namespace tallygrove::placement;

namespace {

class NoWindows final : public shell::WindowServices {
public:
    Result<std::vector<shell::MonitorBounds>> monitors() override { return std::vector<shell::MonitorBounds> {}; }
    std::vector<std::shared_ptr<shell::ShellWindow>> open_windows() override { return {}; }
    std::shared_ptr<shell::ShellWindow> window_by_label(std::string_view) override { return nullptr; }
};

int save_truncating(std::filesystem::path const& path, std::string const& bytes)
{
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return 1;
    for (std::size_t at = 0; at < bytes.size(); at += 4096) {
        std::size_t piece = std::min<std::size_t>(4096, bytes.size() - at);
        if (::write(descriptor, bytes.data() + at, piece) != static_cast<ssize_t>(piece))
            return 1;
    }
    return ::close(descriptor) == 0 ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER atomic|truncating\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::string_view kind = argv[2];

    NoWindows services;
    PlacementSettings settings;
    settings.identifier = crash::crash_identifier;
    settings.roaming_folder = [folder] { return std::optional(folder); };
    PlacementMemory memory(settings, services);
    auto table = crash::crash_table(1);
    std::string bytes = kind == "truncating" ? write_placement_file(table) : std::string();
    memory.cache().replace_all(std::move(table));

    // The harness starts its clock when it reads this line.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    if (kind == "atomic")
        return memory.save(PlacementMask(0)).ok() ? 0 : 1;
    if (kind == "truncating")
        return save_truncating(*memory.file_path(), bytes);
    return 2;
}
