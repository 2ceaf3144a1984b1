// Cost of the window-state file's load and save steps, on tables of 1, 100
// and 10,000 labels, and the save's own work for a one-window file against
// a bare write-and-rename of the same bytes measured in the same run.
// Target: the save's own work (capture, serialise, write and rename; the
// flush to disk not counted) at most 1.5 times the bare reference. The
// flush is measured and reported on its own.

#include "placement/placement_file_writer.h"
#include "placement/placement_memory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace tallygrove;
using namespace tallygrove::placement;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double target_ratio = 1.5;

// A window that answers at once, so a capture costs only the core's work.
class InstantWindow final : public shell::ShellWindow {
public:
    std::string const& label() const override { return m_label; }
    Result<shell::PhysicalSize> inner_size() override { return shell::PhysicalSize { 1280, 800 }; }
    Result<shell::PhysicalPosition> outer_position() override { return shell::PhysicalPosition { 320, 140 }; }
    Result<bool> is_maximized() override { return false; }
    Result<bool> is_minimized() override { return false; }
    Result<bool> is_visible() override { return true; }
    Result<bool> has_decorations() override { return true; }
    Result<bool> is_fullscreen() override { return false; }
    Result<void> set_decorations(shell::Decorations) override { return {}; }
    Result<void> set_outer_position(shell::PhysicalPosition) override { return {}; }
    Result<void> set_inner_size(shell::PhysicalSize) override { return {}; }
    Result<void> maximize() override { return {}; }
    Result<void> set_fullscreen(shell::Fullscreen) override { return {}; }
    Result<void> show() override { return {}; }
    Result<void> focus() override { return {}; }

private:
    std::string m_label { "main" };
};

class OneWindow final : public shell::WindowServices {
public:
    Result<std::vector<shell::MonitorBounds>> monitors() override { return std::vector<shell::MonitorBounds> {}; }
    std::vector<std::shared_ptr<shell::ShellWindow>> open_windows() override { return { m_window }; }
    std::shared_ptr<shell::ShellWindow> window_by_label(std::string_view) override { return m_window; }

private:
    std::shared_ptr<shell::ShellWindow> m_window = std::make_shared<InstantWindow>();
};

PlacementTable table_of(int labels)
{
    PlacementTable table;
    table["main"] = PlacementRecord { 1280, 800, 320, 140, 300, 120, false, true, true, false };
    for (int label = 1; label < labels; ++label)
        table["window-" + std::to_string(label)] = PlacementRecord { 800, 600, label, -label, 0, 0, false, true, true, false };
    return table;
}

// Median of `rounds` timings of `work`, in microseconds.
double median_us(int rounds, std::function<void()> const& work)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        auto began = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - began).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void bare_write_and_rename(fs::path const& folder, std::string const& bytes)
{
    auto temporary = folder / ".window-state.json.bare";
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0 || ::write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())
        || ::close(descriptor) != 0 || ::rename(temporary.c_str(), (folder / ".window-state.json").c_str()) != 0) {
        std::perror("bare write");
        std::exit(1);
    }
}

}

int main(int argc, char** argv)
{
    fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    fs::path roaming = base / ("placement-bench-" + std::to_string(::getpid()));
    fs::path folder = roaming / "bench";
    fs::create_directories(folder);
    OneWindow services;
    PlacementSettings settings;
    settings.identifier = "bench";
    settings.roaming_folder = [roaming] { return std::optional(roaming); };

    std::printf("%-8s %12s %12s %16s %14s\n", "labels", "bytes", "load us", "save us (no flush)", "save us (flush)");
    for (int labels : { 1, 100, 10000 }) {
        int rounds = labels == 10000 ? 15 : 201;
        PlacementMemory memory(settings, services);
        memory.cache().replace_all(table_of(labels));
        if (!memory.save(PlacementMask(0)).ok())
            return 1;
        auto size = fs::file_size(folder / ".window-state.json");
        double load = median_us(rounds, [&] { memory.load(); });
        if (memory.cache().snapshot().size() != static_cast<std::size_t>(labels))
            return 1;
        double save = median_us(rounds, [&] { static_cast<void>(memory.save(PlacementMask::all(), FlushToDisk::No)); });
        double flushed = median_us(std::min(rounds, 31),
            [&] { static_cast<void>(memory.save(PlacementMask::all(), FlushToDisk::Yes)); });
        std::printf("%-8d %12ju %12.1f %16.1f %14.1f\n", labels, static_cast<std::uintmax_t>(size), load, save, flushed);
    }

    // One window: the save's own work against the bare reference, measured
    // in alternating rounds so that both see the same machine.
    PlacementMemory memory(settings, services);
    memory.cache().replace_all(table_of(1));
    std::string bytes = write_placement_file(memory.cache().snapshot());
    std::vector<double> saves, bares;
    for (int round = 0; round < 15; ++round) {
        saves.push_back(median_us(201, [&] { static_cast<void>(memory.save(PlacementMask::all(), FlushToDisk::No)); }));
        bares.push_back(median_us(201, [&] { bare_write_and_rename(folder, bytes); }));
    }
    std::sort(saves.begin(), saves.end());
    std::sort(bares.begin(), bares.end());
    double save = saves[saves.size() / 2], bare = bares[bares.size() / 2];
    double ratio = save / bare;
    double flush = median_us(31, [&] { static_cast<void>(memory.save(PlacementMask::all(), FlushToDisk::Yes)); }) - save;
    std::printf("\none window, %zu bytes: save %.1f us, bare write-and-rename %.1f us, ratio %.2f (target <= %.1f); "
                "the flush adds %.1f us\n",
        bytes.size(), save, bare, ratio, target_ratio, flush);
    fs::remove_all(roaming);
    return ratio <= target_ratio ? 0 : 1;
}
