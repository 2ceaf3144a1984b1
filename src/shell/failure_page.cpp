#include "shell/failure_page.h"

#include "shell/markup_escape.h"
#include "shell/translation.h"

namespace tallygrove::shell {
namespace {

// The button is large and its centre is the view's, where a hurried click
// (or a test's click on the window's centre) finds it; the text stands above.
constexpr char style[] = "html,body{height:100%;margin:0}"
                         "body{font:16px sans-serif;background:#f4f4f4;color:#222;text-align:center}"
                         ".message{position:absolute;left:0;right:0;bottom:calc(50% + 48px);padding:0 24px}"
                         "h1{font-size:22px;margin:0 0 12px}p{margin:0}"
                         "ul{list-style:none;margin:12px 0 0;padding:0}li{margin:4px 0}"
                         "p.note{margin-top:12px;color:#555}"
                         "a.retry{position:absolute;left:50%;top:50%;transform:translate(-50%,-50%);"
                         "padding:20px 64px;border-radius:6px;background:#2a5db0;color:#fff;"
                         "text-decoration:none;font-size:18px}";

std::string details_html(std::vector<std::string> const& details)
{
    if (details.empty())
        return {};
    std::string list = "<ul>";
    for (auto const& detail : details)
        list += "<li>" + escape_markup(detail) + "</li>";
    return list + "</ul>";
}

}

FailurePage web_process_failure_page(std::string retry_address)
{
    return {
        .heading = tr("The page stopped working"),
        .explanation = tr("The part of the program that shows the page ended several times in a short while."),
        .retry_address = std::move(retry_address),
    };
}

std::string failure_page_html(FailurePage const& page)
{
    std::string note = page.note.empty() ? "" : "<p class=\"note\">" + escape_markup(page.note) + "</p>";
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escape_markup(page.heading)
        + "</title><style>" + style + "</style></head>\n<body><div class=\"message\"><h1>" + escape_markup(page.heading)
        + "</h1><p>" + escape_markup(page.explanation) + "</p>" + details_html(page.details) + note
        + "</div><a class=\"retry\" role=\"button\" href=\"" + escape_markup(page.retry_address) + "\">"
        + escape_markup(tr("Try again")) + "</a></body></html>\n";
}

}
