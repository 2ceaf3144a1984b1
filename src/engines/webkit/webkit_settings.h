#pragma once

#include "shell/engine.h"
#include "glib/glib_handles.h"

#include <webkit2/webkit2.h>

namespace tallygrove::shell {

// The engine settings a view gets from its definition.
GObjectHandle<WebKitSettings> make_webkit_settings(ViewSettings const& settings);

// Lets media start without a user gesture, as the hosted application expects.
GObjectHandle<WebKitWebsitePolicies> make_website_policies();

}
