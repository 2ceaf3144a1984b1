#include "shell/missing_runtime_text.h"

namespace tallygrove::shell {
namespace {

std::string escape_markup(std::string const& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

}

MissingRuntimeText missing_runtime_text()
{
    return {
        .title = "Error",
        .first_paragraph = "Could not find the WebView2 Runtime.",
        .link_lead_in = "Make sure it is installed or download it from ",
        .download_address = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/",
        .third_paragraph = "You may have it installed on another user account, but it is not available for this one.",
    };
}

std::string missing_runtime_markup(MissingRuntimeText const& text)
{
    auto address = escape_markup(text.download_address);
    return escape_markup(text.first_paragraph) + "\n\n" + escape_markup(text.link_lead_in) + "<a href=\"" + address
        + "\">" + address + "</a>\n\n" + escape_markup(text.third_paragraph);
}

}
