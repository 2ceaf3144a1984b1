#include "config/configuration_builder.h"

// The address and the version arrive as compile definitions, so that one
// source serves the release build, the demo build and the test builds that
// carry a broken value.
#ifndef TALLYGROVE_APP_URL
#    error "TALLYGROVE_APP_URL must be defined by the build"
#endif
#ifndef TALLYGROVE_VERSION_TEXT
#    error "TALLYGROVE_VERSION_TEXT must be defined by the build"
#endif

namespace tallygrove {

std::string_view hosted_application_address_text()
{
    return TALLYGROVE_APP_URL;
}

std::string_view version_text()
{
    return TALLYGROVE_VERSION_TEXT;
}

}
