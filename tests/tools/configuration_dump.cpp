// Writes the compiled-in configuration's identity as JSON, or the default
// window icon's raw bytes, so that tests outside C++ can hold them against
// the build's other outputs.
//
// Usage: configuration_dump identity
//        configuration_dump window-icon FILE

#include "config/configuration_builder.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string_view>

using namespace tallygrove;

int main(int argc, char** argv)
{
    auto built = build_app_configuration();
    if (!built) {
        std::cerr << built.error().message << '\n';
        return 1;
    }
    auto const& configuration = built.value();
    std::string_view what = argc > 1 ? argv[1] : "";
    if (what == "identity" && argc == 2) {
        auto const& identity = configuration.identity;
        auto const& version = identity.package.version;
        nlohmann::json out {
            { "product_name", identity.product_name },
            { "version", identity.version },
            { "identifier", identity.identifier },
            { "package_version", { version.major, version.minor, version.patch } },
            { "package_version_text", version.text() },
        };
        std::cout << out.dump(2) << '\n';
        return 0;
    }
    if (what == "window-icon" && argc == 3) {
        auto const& icon = configuration.default_window_icon;
        std::ofstream file(argv[2], std::ios::binary);
        file.write(reinterpret_cast<char const*>(icon.rgba.data()), static_cast<std::streamsize>(icon.rgba.size()));
        std::cout << icon.width << "x" << icon.height << '\n';
        return file ? 0 : 1;
    }
    std::cerr << "usage: configuration_dump identity | window-icon FILE\n";
    return 2;
}
