#pragma once

// Our own small page for a view that cannot show the application: what went
// wrong, and a "Try again" button that loads the application's address anew.
// It is plain HTML without scripts of its own, so that it works in any view.
// Once it is shown, the program changes its words in place (the status line,
// the reason) instead of loading it again, so that the keyboard focus stays
// where the user put it and a screen reader hears only what changed.

#include <chrono>
#include <optional>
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
    // The status line under the button: what an attempt did, and when the
    // next one comes. Either may be empty.
    std::string progress {};
    std::string countdown {};
};

// The page for a view whose web process keeps ending.
FailurePage web_process_failure_page(std::string retry_address);

std::string failure_page_html(FailurePage const& page);

// What changes on a page that is already shown; what is left empty stays as
// it is.
struct FailurePageChange {
    std::optional<std::string> explanation {};
    std::optional<std::string> note {};
    std::optional<std::string> progress {};
    std::optional<std::string> countdown {};
};

// A script that makes the change on a page of failure_page_html's, touching
// the text of its elements only.
std::string failure_page_change_script(FailurePageChange const& change);

// The status line's words while an attempt runs, after one failed, and
// before the next one.
char const* trying_again_text();
char const* tried_in_vain_text();
std::string countdown_text(std::chrono::milliseconds left);

}
