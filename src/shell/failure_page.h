#pragma once

// Our own small page for a view that cannot show the application: what went
// wrong, and a "Try again" button that loads the application's address anew.
// It is plain HTML without scripts, so that it works in any view.

#include <string>
#include <vector>

namespace tallygrove::shell {

struct FailurePage {
    std::string heading;
    std::string explanation;
    // Particulars shown as a list under the explanation; may be empty.
    std::vector<std::string> details {};
    // A closing remark, such as what the program does next; may be empty.
    std::string note {};
    // Where "Try again" leads.
    std::string retry_address {};
};

// The page for a view whose web process keeps ending.
FailurePage web_process_failure_page(std::string retry_address);

std::string failure_page_html(FailurePage const& page);

}
