#pragma once

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test, and the few file reads and writes the
// tests around it make.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

namespace tallygrove::placement::testing {

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        // A name no other test picks: create_directory says whether the
        // folder is new, and a taken name is simply drawn again.
        std::random_device device;
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto candidate = std::filesystem::temp_directory_path()
                / ("placement-test-" + std::to_string(device()) + std::to_string(device()));
            std::error_code failure;
            if (std::filesystem::create_directory(candidate, failure)) {
                m_path = candidate;
                return;
            }
        }
        std::abort();
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(TemporaryFolder const&) = delete;
    TemporaryFolder& operator=(TemporaryFolder const&) = delete;

    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::string read_file(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

inline void write_file(std::filesystem::path const& path, std::string const& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::set<std::string> names_in(std::filesystem::path const& folder)
{
    std::set<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}
