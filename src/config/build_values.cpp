#include "config/configuration_builder.h"

// The address arrives as a compile definition so that one source serves the
// release build, the demo build and the broken-address test build alike.
#ifndef TALLYGROVE_APP_URL
#    error "TALLYGROVE_APP_URL must be defined by the build"
#endif

namespace tallygrove {

std::string_view hosted_application_address_text()
{
    return TALLYGROVE_APP_URL;
}

}
