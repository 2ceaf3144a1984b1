#include "bridge/page_bridge.h"

#include "base/exception_boundary.h"
#include "platform/unblocked_lines.h"

#include <string>

namespace tallygrove::shell {
namespace {

using Json = nlohmann::json;

Result<Json> parse_arguments(BridgeArguments const& arguments)
{
    if (arguments.form == BridgeArguments::Form::Binary)
        return Json::binary(std::vector<std::uint8_t>(arguments.bytes.begin(), arguments.bytes.end()));
    if (arguments.bytes.empty())
        return Json(nullptr);
    auto parsed = Json::parse(arguments.bytes, nullptr, false);
    if (parsed.is_discarded())
        return make_error("invalid arguments: not a JSON value");
    return parsed;
}

BridgeAnswer answer_of(PageAnswer const& answer)
{
    if (!answer)
        return { BridgeAnswer::Kind::Refusal, answer.error().message };
    // A result holding text that is not UTF-8 still reaches the page.
    return { BridgeAnswer::Kind::Result, answer.value().dump(-1, ' ', false, Json::error_handler_t::replace) };
}

PageCaller caller_of(permissions::BridgeRequest const& request, permissions::OriginRules const& rules)
{
    auto origin = permissions::classify_origin(request.origin.text, rules);
    return PageCaller {
        .window_label = request.window_label,
        .view_label = request.view_label,
        .origin = origin.kind == permissions::OriginKind::Own ? CallerOrigin::Own : CallerOrigin::Remote,
        .origin_address = std::move(origin.address),
    };
}

void report_wrong_key(permissions::BridgeChannel channel)
{
    // Neither key is named: the line may end up wherever stderr goes. A
    // page can make as many of these as it likes, so the loop never waits
    // for the stream to take them.
    UnblockedLines::standard_error().write(std::string("tallygrove: page bridge: dropped a request on the ")
        + (channel == permissions::BridgeChannel::Message ? "message" : "protocol")
        + " channel whose bridge key does not match");
}

}

PageBridge::PageBridge(permissions::BridgeKey key, permissions::OriginRules origins,
    permissions::GrantCheck const& grant, PageOperationRegistry& operations, LoopAccess loop)
    : m_key(std::move(key))
    , m_origins(std::move(origins))
    , m_grant(grant)
    , m_operations(operations)
    , m_loop(std::move(loop))
{
}

BridgeAcceptance PageBridge::handle(BridgeCall call, BridgeReply reply)
{
    permissions::BridgeRules rules {
        .key = m_key,
        .origins = m_origins,
        .grant = m_grant,
        .has_operation = [this](std::string_view name) { return m_operations.has_operation(name); },
    };
    auto verdict = permissions::judge(call.request, rules);
    if (std::holds_alternative<permissions::Dropped>(verdict)) {
        report_dropped(call.request.channel);
        return BridgeAcceptance::Dropped;
    }
    if (auto const* refusal = std::get_if<permissions::Refusal>(&verdict)) {
        // A refusal changes nothing and is not logged.
        answer(std::move(reply), { BridgeAnswer::Kind::Refusal, refusal->text });
        return BridgeAcceptance::Accepted;
    }
    dispatch(std::get<permissions::Dispatch>(verdict), std::move(call), std::move(reply));
    return BridgeAcceptance::Accepted;
}

bool PageBridge::accepts_key(permissions::BridgeChannel channel, std::string_view key)
{
    if (m_key.matches(key))
        return true;
    report_dropped(channel);
    return false;
}

void PageBridge::report_dropped(permissions::BridgeChannel channel)
{
    report_wrong_key(channel);
}

void PageBridge::dispatch(permissions::Dispatch const& target, BridgeCall call, BridgeReply reply)
{
    if (call.arguments.read) {
        if (auto read = call.arguments.read(call.arguments.bytes); !read) {
            answer(std::move(reply), { BridgeAnswer::Kind::Refusal, read.error().message });
            return;
        }
    }
    auto arguments = parse_arguments(call.arguments);
    if (!arguments) {
        answer(std::move(reply), { BridgeAnswer::Kind::Refusal, arguments.error().message });
        return;
    }
    m_operations.call(target.full_name, std::move(arguments).value(), caller_of(call.request, m_origins),
        [this, reply = std::move(reply)](PageAnswer result) mutable { answer(std::move(reply), answer_of(result)); });
}

void PageBridge::answer(BridgeReply reply, BridgeAnswer answer)
{
    if (m_loop.on_loop_thread()) {
        reply(std::move(answer));
        return;
    }
    // From a worker: the reply may touch the engine, which lives on the loop
    // thread. Once the loop has ended the answer has nobody to go to.
    m_loop.post([reply = std::move(reply), answer = std::move(answer)]() mutable { reply(std::move(answer)); });
}

Result<void> register_channel_fetch(PageOperationRegistry& operations)
{
    return operations.register_operation("bridge", "fetch_channel_data", OperationKind::Immediate,
        [](Json const& arguments) -> PageAnswer {
            if (!arguments.is_object() || !arguments.contains("id") || !arguments["id"].is_number_unsigned())
                return make_error("invalid arguments: id must be a channel number");
            return make_error("channel " + std::to_string(arguments["id"].get<std::uint64_t>()) + " has no data queued");
        });
}

}
