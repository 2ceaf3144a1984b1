#pragma once

#include <string>

namespace tallygrove::shell {

// Text made safe inside markup, as element content or a quoted attribute:
// the five characters that markup gives a meaning are written as references.
// The apostrophe is written as a numeric reference, which both HTML and
// GLib's markup (the dialog's Pango text) read.
std::string escape_markup(std::string const& text);

}
