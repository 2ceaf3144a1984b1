#include "shell/load_error_reading.h"

namespace tallygrove::shell {

char const* unreachable_cause_words(UnreachableCause cause)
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

}
