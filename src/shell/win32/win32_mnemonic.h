#pragma once

// The catalogs mark a label's access key as GTK does, with "_"; Win32 marks
// it with "&". Turning one into the other lets a translation serve both
// platforms, with the translator's choice of key.

#include <string>
#include <string_view>

namespace tallygrove::shell {

// "_Forget" becomes "&Forget"; "__", or a "_" with nothing after it, is a
// "_" of its own, and "&" is doubled, so that neither is taken for a mark.
std::wstring win32_label(std::string_view gtk_label);

}
