#pragma once

#include "base/result.h"
#include "config/app_configuration.h"
#include "config/permission_grants.h"

#include <string_view>

namespace tallygrove {

// The address and version this build was configured with, as compiled-in text.
std::string_view hosted_application_address_text();
std::string_view version_text();
// The grant this build was configured with.
GrantKind compiled_in_grant_kind();

// The texts the configuration is built from; every other value is written
// in the builder itself.
struct BuildTexts {
    std::string_view hosted_address;
    std::string_view version;
};

// Builds the whole configuration from the compiled-in values. Fails only
// when a compiled-in text does not parse.
[[nodiscard]] Result<AppConfiguration> build_app_configuration();

// The same, for given texts and grant; the compiled-in build calls this.
[[nodiscard]] Result<AppConfiguration> build_app_configuration_for(BuildTexts texts, GrantKind grant = GrantKind::Empty);

// The main window exactly as this program defines it, for a parsed address.
WindowDefinition main_window_definition(Url const& hosted_address);

}
