#pragma once

// The shared table of failed loads (tests/shared/load_failure_cases.json),
// as each engine's unit test reads it: the cases, and the table's names for
// the neutral readings, causes and certificate problems.

#include "navigation/load_error_reading.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <string>

namespace tallygrove::shell::testing_table {

inline nlohmann::json const& load_failure_table()
{
    static nlohmann::json const table = [] {
        std::ifstream file(LOAD_FAILURE_CASES_FILE);
        return nlohmann::json::parse(file);
    }();
    return table;
}

template<typename Value>
Value named(std::map<std::string, Value> const& names, std::string const& name)
{
    auto found = names.find(name);
    if (found == names.end()) {
        ADD_FAILURE() << "the table names \"" << name << "\", which the test does not know";
        return {};
    }
    return found->second;
}

inline LoadErrorKind reading_named(std::string const& name)
{
    return named<LoadErrorKind>({ { "not_a_failure", LoadErrorKind::NotAFailure },
                                    { "unreachable", LoadErrorKind::Unreachable },
                                    { "certificate", LoadErrorKind::Certificate },
                                    { "unshowable", LoadErrorKind::Unshowable } },
        name);
}

inline UnreachableCause cause_named(std::string const& name)
{
    return named<UnreachableCause>({ { "no_network", UnreachableCause::NoNetwork },
                                       { "name_not_resolved", UnreachableCause::NameNotResolved },
                                       { "connection_refused", UnreachableCause::ConnectionRefused },
                                       { "timed_out", UnreachableCause::TimedOut },
                                       { "connection_lost", UnreachableCause::ConnectionLost },
                                       { "other", UnreachableCause::Other } },
        name);
}

inline std::vector<CertificateProblem> problems_named(nlohmann::json const& names)
{
    std::map<std::string, CertificateProblem> known { { "unknown_issuer", CertificateProblem::UnknownIssuer },
        { "wrong_name", CertificateProblem::WrongName }, { "not_yet_valid", CertificateProblem::NotYetValid },
        { "expired", CertificateProblem::Expired }, { "revoked", CertificateProblem::Revoked },
        { "insecure", CertificateProblem::Insecure }, { "other", CertificateProblem::Other } };
    std::vector<CertificateProblem> problems;
    for (auto const& name : names)
        problems.push_back(named(known, name.get<std::string>()));
    return problems;
}

// The cases an engine has an error of its own for, by its key in the table.
inline std::vector<nlohmann::json> cases_of(char const* section, char const* engine)
{
    std::vector<nlohmann::json> found;
    for (auto const& entry : load_failure_table().at(section)) {
        if (!entry.at(engine).is_null())
            found.push_back(entry);
    }
    return found;
}

inline std::string case_name(::testing::TestParamInfo<nlohmann::json> const& info)
{
    return info.param.at("name").get<std::string>();
}

}
