#include "navigation/load_error_reading.h"

#include "platform/fatal_exit.h"

namespace tallygrove::shell {
namespace {

char const* cause_words(UnreachableCause cause)
{
    switch (cause) {
    case UnreachableCause::NoNetwork:
        return "no network";
    case UnreachableCause::NameNotResolved:
        return "the name does not resolve";
    case UnreachableCause::ConnectionRefused:
        return "the connection was refused";
    case UnreachableCause::TimedOut:
        return "no answer in time";
    case UnreachableCause::ConnectionLost:
        return "the connection broke off";
    case UnreachableCause::Other:
        break;
    }
    return "the connection failed";
}

char const* after_words(TryCause tried)
{
    switch (tried) {
    case TryCause::UsersWord:
        return " after a try at the user's word";
    case TryCause::NetworkBack:
        return " after a try when the network came back";
    case TryCause::Timer:
        break;
    }
    return "";
}

std::string detail(UnreachableCause cause, std::string_view words, std::chrono::milliseconds next_try)
{
    return std::string(cause_words(cause)) + " (" + std::string(words) + "); trying again in "
        + std::to_string(next_try.count()) + " ms";
}

}

void report_unreachable(std::string const& address, UnreachableCause cause, std::string_view words,
    std::chrono::milliseconds next_try)
{
    report_failure("the service at " + address + " cannot be reached", detail(cause, words, next_try));
}

void report_still_unreachable(std::string const& address, TryCause tried, UnreachableCause cause,
    std::string_view words, std::chrono::milliseconds next_try)
{
    report_failure("the service at " + address + " still cannot be reached" + after_words(tried),
        detail(cause, words, next_try));
}

}
