#include "shell/load_failure_pages.h"

#include "shell/translation.h"

namespace tallygrove::shell {
namespace {

char const* unreachable_explanation(UnreachableCause cause)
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

char const* certificate_detail(CertificateProblem problem)
{
    switch (problem) {
    case CertificateProblem::UnknownIssuer:
        return tr("The certificate was not issued by an authority that this computer trusts.");
    case CertificateProblem::WrongName:
        return tr("The certificate was issued for another name than the service's.");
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

FailurePage unreachable_service_page(UnreachableCause cause, std::string const& engine_message,
    std::string retry_address)
{
    FailurePage page {
        .heading = tr("Tallygrove cannot reach its service"),
        .explanation = unreachable_explanation(cause),
        .note = tr("Tallygrove tries again by itself, and at once when the network comes back."),
        .retry_address = std::move(retry_address),
    };
    if (cause == UnreachableCause::Other && !engine_message.empty())
        page.details.push_back(engine_message);
    return page;
}

FailurePage certificate_problem_page(std::vector<CertificateProblem> const& problems, std::string retry_address)
{
    FailurePage page {
        .heading = tr("Tallygrove cannot verify its service"),
        .explanation = tr("The service's certificate does not prove that the server is the real one, so Tallygrove "
                          "does not connect to it. Someone may be intercepting the connection, or the service is "
                          "set up wrongly."),
        .note = tr("There is no way past this page. Once the service's certificate is in order, "
                   "\"Try again\" connects."),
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
