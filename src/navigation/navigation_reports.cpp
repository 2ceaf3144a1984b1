#include "navigation/navigation_reports.h"

#include "platform/fatal_exit.h"

namespace tallygrove::shell {

std::string scheme_words(std::string_view address)
{
    auto scheme = scheme_of(address);
    return scheme.empty() ? std::string("an address without a scheme") : "a " + scheme + ": address";
}

void report_refusal(NavigationStart const& refused)
{
    switch (address_kind(refused.address)) {
    case AddressKind::Web:
    case AddressKind::SystemHandled:
        report_failure("not handing on " + scheme_words(refused.address), "no user's action asked for it");
        return;
    case AddressKind::EngineOwn:
        report_failure("not opening a new window for " + scheme_words(refused.address),
            "the program has one window");
        return;
    case AddressKind::Other:
        report_failure("not handing on " + scheme_words(refused.address),
            "only web, mailto: and tel: addresses leave the program");
        return;
    }
}

void report_hand_on_failure(std::string_view address, std::string_view why)
{
    report_failure("the system could not open " + scheme_words(address), why);
}

}
