#pragma once

// What the engine hands the shell for each request a page sends through the
// bridge, and how the answer goes back. The engine side knows nothing of
// grants or operations; the shell side knows nothing of the engine.

#include "base/result.h"
#include "permissions/bridge_request.h"

#include <functional>
#include <string>
#include <string_view>

namespace tallygrove::shell {

// The request's arguments exactly as they came, parsed only if the request
// is dispatched.
struct BridgeArguments {
    enum class Form { Json, Binary };
    Form form { Form::Json };
    std::string bytes;
    // When set, fills `bytes` from where the request keeps them; called only
    // while the call is handled, and only for a call that is dispatched.
    std::function<Result<void>(std::string& bytes)> read;
};

struct BridgeCall {
    permissions::BridgeRequest request;
    BridgeArguments arguments;
};

struct BridgeAnswer {
    enum class Kind {
        // `text` is the result as JSON text.
        Result,
        // `text` is the refusal or failure, one plain line for the page.
        Refusal,
    };
    Kind kind { Kind::Refusal };
    std::string text;
};

// Called on the loop thread, at most once, and never for a dropped request.
// It holds nothing that may only be let go of on the loop thread.
using BridgeReply = std::function<void(BridgeAnswer)>;

enum class BridgeAcceptance {
    // The reply will be called (or dropped with the view or the loop).
    Accepted,
    // A wrong key: no reply will ever come, and nothing about it is kept.
    Dropped,
};

class BridgeEndpoint {
public:
    virtual ~BridgeEndpoint() = default;
    // Loop thread only.
    virtual BridgeAcceptance handle(BridgeCall call, BridgeReply reply) = 0;
    // Whether a request offers the bridge's key; a wrong one is reported as
    // dropped. For a channel that must look at the key before anything else
    // of the request. Loop thread only.
    virtual bool accepts_key(permissions::BridgeChannel channel, std::string_view key) = 0;
    // A request that was dropped for its key before it reached the program
    // (our web-process module stops a page's own keyless requests); reported
    // like any other drop. Loop thread only.
    virtual void report_dropped(permissions::BridgeChannel channel) = 0;
};

}
