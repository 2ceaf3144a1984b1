#pragma once

// What the tests of a download's file share: a scratch folder, and a
// download that has finished filling its temporary file.

#include "downloads/download_file.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tallygrove::downloads::testing {

inline std::filesystem::path finished_download(std::filesystem::path const& folder, std::string const& name,
    std::string const& bytes)
{
    auto temporary = reserve_temporary_file(folder, name);
    if (!temporary)
        throw std::runtime_error(temporary.error().message);
    placement::testing::write_file(temporary.value(), bytes);
    return temporary.value();
}

}
