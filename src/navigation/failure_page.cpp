#include "navigation/failure_page.h"

#include "shell/markup_escape.h"
#include "shell/translation.h"

#include <nlohmann/json.hpp>

namespace tallygrove::shell {
namespace {

// The button is large and its centre is the view's, where a hurried click
// (or a test's click on the window's centre) finds it; the text stands above.
// The text keeps to a measure that reads in one sweep of the eye.
constexpr char style[] = "html,body{height:100%;margin:0}"
                         "body{font:16px sans-serif;background:#f4f4f4;color:#222;text-align:center}"
                         ".message{position:absolute;left:0;right:0;bottom:calc(50% + 48px);padding:0 24px;"
                         "max-width:40em;margin:0 auto}"
                         "h1{font-size:22px;margin:0 0 12px}p{margin:0}"
                         "ul{list-style:none;margin:12px 0 0;padding:0}li{margin:4px 0}"
                         "p.note{margin-top:12px;color:#555}"
                         "a.retry{position:absolute;left:50%;top:50%;transform:translate(-50%,-50%);"
                         "padding:20px 64px;border-radius:6px;background:#2a5db0;color:#fff;"
                         "text-decoration:none;font-size:18px}"
                         "p.status{position:absolute;left:0;right:0;top:calc(50% + 48px);margin:0;color:#555}";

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
    std::string note
        = page.note.empty() ? "" : "<p class=\"note\" id=\"note\">" + escape_markup(page.note) + "</p>";
    // The status line is a polite live region: a screen reader reads out an
    // attempt and its result, and the countdown inside it, which changes
    // every second, is left out of what it announces.
    std::string status = "<p class=\"status\" role=\"status\" aria-live=\"polite\"><span id=\"progress\">"
        + escape_markup(page.progress) + "</span> <span id=\"countdown\" aria-live=\"off\">"
        + escape_markup(page.countdown) + "</span></p>";
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escape_markup(page.heading)
        + "</title><style>" + style + "</style></head>\n<body><div class=\"message\"><h1>" + escape_markup(page.heading)
        + "</h1><p id=\"explanation\">" + escape_markup(page.explanation) + "</p>" + details_html(page.details) + note
        + "</div><a class=\"retry\" role=\"button\" href=\"" + escape_markup(page.retry_address) + "\">"
        + escape_markup(tr("Try again")) + "</a>" + status + "</body></html>\n";
}

std::string failure_page_change_script(FailurePageChange const& change)
{
    // JSON's strings are JavaScript's, so the words need no escaping of our own.
    nlohmann::json texts = nlohmann::json::object();
    auto put = [&](char const* id, std::optional<std::string> const& text) {
        if (text)
            texts[id] = *text;
    };
    put("explanation", change.explanation);
    put("note", change.note);
    put("progress", change.progress);
    put("countdown", change.countdown);
    return "(function(texts){for(const id in texts){const element=document.getElementById(id);"
           "if(element&&element.textContent!==texts[id])element.textContent=texts[id];}})("
        + texts.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");";
}

char const* trying_again_text()
{
    return tr("Trying again\u2026");
}

char const* tried_in_vain_text()
{
    return tr("The last try did not get through either.");
}

std::string countdown_text(std::chrono::milliseconds left)
{
    // Whole seconds, rounded up: "in 0 s" would be a promise already broken.
    auto seconds = (left.count() + 999) / 1000;
    /* TRANSLATORS: %s is a whole number of seconds; "s" is the symbol of the second. */
    return fill_in(tr("Trying again in %s s"), std::to_string(seconds < 1 ? 1 : seconds));
}

}
