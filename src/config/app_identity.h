#pragma once

#include "config/semantic_version.h"

#include <optional>
#include <string>

namespace tallygrove {

// What a package manager or an "about" query would say about the program.
struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string package_name;
};

// Who the program is. The identifier names every per-user folder, so it must
// never change between releases.
struct AppIdentity {
    std::string product_name;
    std::string version;
    std::string identifier;
    // The executable keeps the name the build gives it unless this is set.
    std::optional<std::string> main_executable_name;
    PackageInfo package;
};

}
