/*
 * Converts between the answers held in memory and the JSON text they are stored as. Reading is all
 * or nothing: read_site_permission_file checks the outer object and hands each origin's object to
 * read_answers, and one bad entry at either level empties the whole result. Writing takes its keys
 * from name_of, which permission_named undoes on the next read.
 */
#include "site_permissions/site_permission_file.h"

#include <nlohmann/json.hpp>

namespace tallygrove::site_permissions {
namespace {

using nlohmann::json;

std::optional<Answer> answer_named(json const& value)
{
    if (value == "allow")
        return Answer::Allow;
    if (value == "deny")
        return Answer::Deny;
    return std::nullopt;
}

std::optional<RememberedAnswers> read_answers(json const& object)
{
    // An empty object is accepted and gives an empty map, which is not the same as the nullopt for
    // damage.
    if (!object.is_object())
        return std::nullopt;
    RememberedAnswers answers;
    for (auto const& [name, value] : object.items()) {
        auto permission = permission_named(name);
        auto answer = answer_named(value);
        if (!permission || !answer)
            return std::nullopt;
        answers.emplace(*permission, *answer);
    }
    return answers;
}

}

std::optional<AnswersByOrigin> read_site_permission_file(std::string_view text)
{
    auto document = json::parse(text, nullptr, false);
    // Exactly two members, so that with both lookups below an extra key counts as damage.
    if (document.is_discarded() || !document.is_object() || document.size() != 2)
        return std::nullopt;
    auto version = document.find("version");
    auto origins = document.find("origins");
    // The type is tested too, because the comparison alone would let 1.0 pass for 1.
    if (version == document.end() || !version->is_number_integer() || *version != site_permission_file_version)
        return std::nullopt;
    if (origins == document.end() || !origins->is_object())
        return std::nullopt;
    AnswersByOrigin by_origin;
    for (auto const& [origin, object] : origins->items()) {
        auto answers = read_answers(object);
        if (origin.empty() || !answers)
            return std::nullopt;
        by_origin.emplace(origin, std::move(*answers));
    }
    return by_origin;
}

std::string write_site_permission_file(AnswersByOrigin const& answers)
{
    // Starts as an object because a default json is null, which the reader would reject when there
    // are no answers.
    json origins = json::object();
    for (auto const& [origin, remembered] : answers) {
        json object = json::object();
        for (auto const& [permission, answer] : remembered)
            object[std::string(name_of(permission))] = answer == Answer::Allow ? "allow" : "deny";
        origins[origin] = std::move(object);
    }
    json document = { { "version", site_permission_file_version }, { "origins", std::move(origins) } };
    return document.dump(2) + "\n";
}

}
