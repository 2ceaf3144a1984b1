#pragma once

// The members of the configuration that say how the shell treats pages, how
// the program was built and packaged, and what extensions are given. Each
// holds what this program uses; a default-constructed one is the shell's
// default, which is also what this program uses unless the builder says
// otherwise.

#include "url/url.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tallygrove {

// Pages loading files of the user's disk through the shell.
struct LocalFileProtocol {
    bool enabled { false };
    // Paths the protocol may serve; empty allows none.
    std::vector<std::string> scope;
};

// How bridge messages reach the shell: straight from the page, or through an
// isolation page that checks them first.
enum class BridgePattern { Direct, Isolation };

struct SecuritySettings {
    std::optional<std::string> content_security_policy;
    std::optional<std::string> development_content_security_policy;
    bool freeze_object_prototype { false };
    // On: the shell leaves the policies of its own responses as written.
    bool keep_content_security_policies_unmodified { false };
    LocalFileProtocol local_file_protocol;
    BridgePattern bridge_pattern { BridgePattern::Direct };
    // Names of capability sets in force; empty means every set the grant defines.
    std::vector<std::string> capabilities;
    std::optional<std::map<std::string, std::string>> extra_response_headers;
};

struct TrayIcon {
    std::string icon_path;
    std::optional<std::string> tooltip;
};

struct ApplicationSettings {
    std::optional<TrayIcon> tray_icon;
    // On: every page gets the shell's global script object.
    bool global_script_interface { false };
    bool macos_private_interfaces { false };
    bool gtk_application_identifier { false };
};

// How the program is built. Only the front-end address reaches the running
// program; the rest describes the build and stays empty here.
struct BuildSettings {
    // Pages under this address are the application's own.
    Url frontend_address;
    std::optional<std::string> development_address;
    std::optional<std::string> runner;
    std::optional<std::string> before_development_command;
    std::optional<std::string> before_build_command;
    std::optional<std::string> before_packaging_command;
    std::optional<std::vector<std::string>> features;
    std::vector<std::string> additional_watch_folders;
    bool prune_unused_commands { false };
};

// Which browser engine a Windows installation runs.
enum class EngineCopy { InstalledOnSystem, PrivateCopy };

// Carried as data for the packaging tools; the program itself reads none of it.
struct PackagingSettings {
    std::vector<std::string> icon_files;
    EngineCopy windows_engine_copy { EngineCopy::InstalledOnSystem };
    std::optional<std::string> windows_engine_copy_folder;
};

// Settings for each extension, by the extension's name.
using ExtensionSettings = std::map<std::string, nlohmann::json>;

}
