#include "config/configuration_builder.h"

// The address and the version arrive as compile definitions, so that one
// source serves the release build, the demo build and the test builds that
// carry a broken value. A test build may also ask for the permissive grant;
// without that definition the grant is the empty one.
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

GrantKind compiled_in_grant_kind()
{
#ifdef TALLYGROVE_PERMISSIVE_GRANT
    return GrantKind::Permissive;
#else
    return GrantKind::Empty;
#endif
}

}
