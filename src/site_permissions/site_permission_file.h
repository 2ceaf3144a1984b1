#pragma once

// The file that remembers the user's answers, one JSON object:
//
//   {
//     "version": 1,
//     "origins": {
//       "https://app.tallygrove.example": { "notifications": "allow", "camera": "deny" }
//     }
//   }
//
// Keyed by the serialised origin the answer was given for, so that an answer
// never carries over to a page of another origin. A file that is anything
// else (not JSON, another version, a value other than "allow" or "deny", a
// name of no permission) is damaged as a whole, and every question is asked
// again.

#include "site_permissions/site_permission_rules.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tallygrove::site_permissions {

inline constexpr int site_permission_file_version = 1;

using AnswersByOrigin = std::map<std::string, RememberedAnswers>;

// Empty when the text is damaged.
std::optional<AnswersByOrigin> read_site_permission_file(std::string_view text);

std::string write_site_permission_file(AnswersByOrigin const& answers);

}
