#pragma once

#include <webkit2/webkit2.h>

namespace tallygrove::shell {

// Keeps the view's zoom level at 1. WebKitGTK has no setting that turns page
// zoom off; it binds no zoom keys of its own today, but any path that changes
// the level (a future default binding, an accessibility tool) is undone here.
// Can go once the engine offers such a setting.
gulong lock_zoom_level(WebKitWebView* view);

}
