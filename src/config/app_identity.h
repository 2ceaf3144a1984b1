#pragma once

#include <string>

namespace tallygrove {

// Who the program is. The identifier names every per-user folder, so it must
// never change between releases.
struct AppIdentity {
    std::string product_name;
    std::string version;
    std::string identifier;
};

}
