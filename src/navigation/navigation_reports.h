#pragma once

// The lines on standard error about addresses that leave the program or
// are kept from leaving it, the same on every platform. They name the
// scheme and why, never the address, which may carry what the user typed.

#include "navigation/navigation_rules.h"

#include <string>
#include <string_view>

namespace tallygrove::shell {

// "a mailto: address", or "an address without a scheme".
std::string scheme_words(std::string_view address);

// One line on standard error for an address that nobody opens.
void report_refusal(NavigationStart const& refused);

// One line on standard error for an address the system's handler did not
// take: `why` is the system's own reason.
void report_hand_on_failure(std::string_view address, std::string_view why);

}
