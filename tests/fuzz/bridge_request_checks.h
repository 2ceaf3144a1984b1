#pragma once

// The properties that every page-bridge request must keep, whatever its
// bytes: shared by the fuzz target, which aborts when one breaks, and by a
// unit test that runs the seed corpus through them in every build.
//
// An input is up to six fields separated by '\n'; the last takes the rest:
//   1. two flag characters: 'P' first for the protocol channel (anything
//      else is the message channel); then 'M' for a missing origin, 'N' for
//      one that is not text (anything else, or nothing, is present);
//   2. the key; a field of exactly "$KEY" stands for the right key;
//   3. the operation name;  4. the origin text;
//   5. the window label;    6. the view label.

#include "base/result.h"
#include "permissions/bridge_request.h"

#include <string_view>

namespace tallygrove::permissions::fuzzing {

// The request an input stands for, with "$KEY" already replaced.
BridgeRequest request_from_input(std::string_view input);

// What the checks saw, for a caller that wants to know what an input
// exercised.
struct CheckedRequest {
    BridgeRequest request;
    Verdict with_empty_grant;
    Verdict with_permissive_grant;
};

// Judges the input's request with the empty grant and with the permissive
// one, and a second request made from it that must pass; the error names
// the first property that broke.
Result<CheckedRequest> check_bridge_request(std::string_view input);

}
