#include "navigation/load_failure_pages.h"

#include "shell/translation.h"

namespace tallygrove::shell {
namespace {

char const* own_service_explanation(UnreachableCause cause)
{
    switch (cause) {
    case UnreachableCause::NoNetwork:
        return tr("This computer is not connected to a network.");
    case UnreachableCause::NameNotResolved:
        return tr("The name of the service's server could not be found. The network may be down, or its name "
                  "service may not be answering.");
    case UnreachableCause::ConnectionRefused:
        return tr("The service's server refused the connection. The service may be down or restarting.");
    case UnreachableCause::TimedOut:
        return tr("The service's server did not answer in time.");
    case UnreachableCause::ConnectionLost:
        return tr("The connection to the service broke off.");
    case UnreachableCause::Other:
        break;
    }
    return tr("The connection to the service failed.");
}

// Another site's words name its host, so they are patterns.
char const* other_site_explanation(UnreachableCause cause)
{
    switch (cause) {
    case UnreachableCause::NoNetwork:
        return tr("This computer is not connected to a network.");
    case UnreachableCause::NameNotResolved:
        /* TRANSLATORS: %s is the host name of a web site, such as example.com. */
        return tr("The name %s could not be found. The network may be down, or its name service may not be "
                  "answering.");
    case UnreachableCause::ConnectionRefused:
        /* TRANSLATORS: %s is the host name of a web site, such as example.com. */
        return tr("The server of %s refused the connection. The site may be down or restarting.");
    case UnreachableCause::TimedOut:
        /* TRANSLATORS: %s is the host name of a web site, such as example.com. */
        return tr("The server of %s did not answer in time.");
    case UnreachableCause::ConnectionLost:
        /* TRANSLATORS: %s is the host name of a web site, such as example.com. */
        return tr("The connection to %s broke off.");
    case UnreachableCause::Other:
        break;
    }
    /* TRANSLATORS: %s is the host name of a web site, such as example.com. */
    return tr("The connection to %s failed.");
}

char const* certificate_detail(CertificateProblem problem)
{
    switch (problem) {
    case CertificateProblem::UnknownIssuer:
        return tr("The certificate was not issued by an authority that this computer trusts.");
    case CertificateProblem::WrongName:
        return tr("The certificate was issued for another name.");
    case CertificateProblem::NotYetValid:
        return tr("The certificate is not valid yet. Check this computer's clock.");
    case CertificateProblem::Expired:
        return tr("The certificate has expired. Check this computer's clock.");
    case CertificateProblem::Revoked:
        return tr("The certificate has been revoked.");
    case CertificateProblem::Insecure:
        return tr("The certificate is signed in a way that is no longer safe.");
    case CertificateProblem::Other:
        break;
    }
    return tr("The certificate could not be checked.");
}

}

std::string unreachable_explanation(UnreachableCause cause, FailedSite const& site)
{
    if (site.other_host.empty())
        return own_service_explanation(cause);
    return fill_in(other_site_explanation(cause), site.other_host);
}

std::string unreachable_note(UnreachableCause cause, FailedSite const& site)
{
    // Only a missing network is something the program hears of coming back;
    // a server that refuses or stays silent is simply asked again.
    if (cause == UnreachableCause::NoNetwork)
        return tr("Tallygrove tries again by itself, and at once when the network comes back.");
    if (site.other_host.empty())
        return tr("Tallygrove tries again by itself until the service answers.");
    /* TRANSLATORS: %s is the host name of a web site, such as example.com. */
    return fill_in(tr("Tallygrove tries again by itself until %s answers."), site.other_host);
}

FailurePage unreachable_service_page(UnreachableCause cause, std::string const& engine_message,
    std::string retry_address, FailedSite const& site)
{
    FailurePage page {
        .heading = site.other_host.empty()
            ? std::string(tr("Tallygrove cannot reach its service"))
            /* TRANSLATORS: %s is the host name of a web site, such as example.com. */
            : fill_in(tr("Tallygrove cannot reach %s"), site.other_host),
        .explanation = unreachable_explanation(cause, site),
        .note = unreachable_note(cause, site),
        .retry_address = std::move(retry_address),
    };
    if (cause == UnreachableCause::Other && !engine_message.empty())
        page.details.push_back(engine_message);
    return page;
}

FailurePageChange failed_try_change(UnreachableCause cause, UnreachableCause shown, FailedSite const& site,
    std::chrono::milliseconds next_try)
{
    FailurePageChange change { .progress = tried_in_vain_text(), .countdown = countdown_text(next_try) };
    if (cause != shown) {
        change.explanation = unreachable_explanation(cause, site);
        change.note = unreachable_note(cause, site);
    }
    return change;
}

FailurePage certificate_problem_page(std::vector<CertificateProblem> const& problems, std::string retry_address,
    std::string const& host, FailedSite const& site)
{
    FailurePage page {
        .heading = site.other_host.empty()
            ? std::string(tr("Tallygrove cannot verify its service"))
            /* TRANSLATORS: %s is the host name of a web site, such as example.com. */
            : fill_in(tr("Tallygrove cannot verify %s"), site.other_host),
        /* TRANSLATORS: both %1$s are the same host name, such as example.com. */
        .explanation = fill_in(tr("The connection to %1$s is not private, so Tallygrove did not open it. If this "
                                  "keeps happening, tell whoever runs %1$s."),
            host),
        .note = tr("There is no way past this page. Once the certificate is in order, \u201cTry again\u201d "
                   "connects."),
        .retry_address = std::move(retry_address),
    };
    for (auto problem : problems)
        page.details.push_back(certificate_detail(problem));
    if (page.details.empty())
        page.details.push_back(certificate_detail(CertificateProblem::Other));
    return page;
}

FailurePage unshowable_page(std::string const& engine_message, std::string retry_address)
{
    FailurePage page {
        .heading = tr("The page cannot be shown"),
        .explanation = tr("The view could not show what this address returned."),
        .retry_address = std::move(retry_address),
    };
    if (!engine_message.empty())
        page.details.push_back(engine_message);
    return page;
}

}
