// Kills a saving driver with SIGKILL at random points, many times over, and
// checks what it left: the file must exist and hold exactly the old written
// form or the new one. Run with "--expect-intact" for the real save step:
// every run must pass and both outcomes must be seen. Run with
// "--expect-damage" for the deliberately non-atomic writer: some run must
// leave a file that is neither, or the harness cannot catch anything.
//
// A kill cannot show whether a flush reached the disk; only that the file
// as the kernel holds it is never a mix.

#include "crash_tables.h"
#include "placement/placement_file_writer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tallygrove;
namespace fs = std::filesystem;

extern char** environ;

namespace {

std::string read_file(fs::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

struct Driver {
    pid_t pid { -1 };
    int ready_pipe { -1 };
};

Driver start(std::string const& program, fs::path const& folder, std::string const& kind)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::string folder_text = folder.string();
    char* arguments[] = { const_cast<char*>(program.c_str()), folder_text.data(), const_cast<char*>(kind.c_str()),
        nullptr };
    Driver driver;
    if (posix_spawn(&driver.pid, program.c_str(), &actions, nullptr, arguments, environ) != 0)
        driver.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    driver.ready_pipe = pipe_ends[0];
    return driver;
}

bool wait_until_ready(Driver const& driver)
{
    char line[6];
    std::size_t got = 0;
    while (got < sizeof line) {
        ssize_t read = ::read(driver.ready_pipe, line + got, sizeof line - got);
        if (read <= 0)
            return false;
        got += static_cast<std::size_t>(read);
    }
    return std::memcmp(line, "ready\n", 6) == 0;
}

// How long one unhindered save takes, so the kills can spread across it.
std::chrono::microseconds measure_save(std::string const& program, fs::path const& folder, std::string const& kind)
{
    auto driver = start(program, folder, kind);
    if (driver.pid < 0 || !wait_until_ready(driver))
        return std::chrono::microseconds(0);
    auto began = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(driver.pid, &status, 0);
    ::close(driver.ready_pipe);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
}

void remove_leftovers(fs::path const& folder, std::string const& keep, int& leftovers)
{
    for (auto const& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != keep) {
            ++leftovers;
            fs::remove(entry.path());
        }
    }
}

}

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DRIVER atomic|truncating RUNS --expect-intact|--expect-damage\n", argv[0]);
        return 2;
    }
    std::string program = argv[1];
    std::string kind = argv[2];
    int runs = std::stoi(argv[3]);
    bool expect_intact = std::strcmp(argv[4], "--expect-intact") == 0;

    fs::path roaming = fs::temp_directory_path() / ("placement-crash-" + std::to_string(::getpid()));
    fs::path folder = roaming / crash::crash_identifier;
    fs::create_directories(folder);
    fs::path file = folder / ".window-state.json";
    std::string const old_bytes = placement::write_placement_file(crash::crash_table(0));
    std::string const new_bytes = placement::write_placement_file(crash::crash_table(1));

    std::ofstream(file, std::ios::binary) << old_bytes;
    auto save_time = measure_save(program, roaming, kind);
    if (save_time.count() == 0 || read_file(file) != new_bytes) {
        std::fprintf(stderr, "the driver did not save without being killed\n");
        return 1;
    }

    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<long> delay(0, 2 * save_time.count());
    int kept_old = 0, got_new = 0, damaged = 0, missing = 0, leftovers = 0;
    for (int run = 0; run < runs; ++run) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << old_bytes;
        auto driver = start(program, roaming, kind);
        if (driver.pid < 0 || !wait_until_ready(driver)) {
            std::fprintf(stderr, "the driver did not start\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(driver.pid, SIGKILL);
        int status = 0;
        ::waitpid(driver.pid, &status, 0);
        ::close(driver.ready_pipe);

        if (!fs::exists(file)) {
            ++missing;
        } else {
            auto left = read_file(file);
            if (left == old_bytes)
                ++kept_old;
            else if (left == new_bytes)
                ++got_new;
            else
                ++damaged;
        }
        // A killed save may leave its temporary file; nothing else may be there.
        remove_leftovers(folder, file.filename().string(), leftovers);
        if (!expect_intact && (damaged > 0 || missing > 0))
            break;
    }
    fs::remove_all(roaming);

    std::printf("%s writer, save %lld us: old %d, new %d, damaged %d, missing %d, temporary files left by kills %d\n",
        kind.c_str(), static_cast<long long>(save_time.count()), kept_old, got_new, damaged, missing, leftovers);
    if (expect_intact) {
        if (damaged > 0 || missing > 0) {
            std::fprintf(stderr, "a kill left the file damaged or missing\n");
            return 1;
        }
        if (kept_old == 0 || got_new == 0) {
            std::fprintf(stderr, "the kills did not land both before and after the replacement\n");
            return 1;
        }
        return 0;
    }
    if (damaged == 0 && missing == 0) {
        std::fprintf(stderr, "the harness did not catch the non-atomic writer\n");
        return 1;
    }
    return 0;
}
