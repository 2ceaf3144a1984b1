#include "permissions/bridge_decision.h"

namespace tallygrove::permissions {
namespace {

constexpr std::string_view namespace_prefix = "plugin:";

Refusal not_allowed(std::string_view name)
{
    return Refusal { "Command " + std::string(name) + " not allowed by ACL" };
}

Refusal not_found(std::string_view name)
{
    return Refusal { "Command " + std::string(name) + " not found" };
}

Decision decide_namespaced(std::string_view name, RequestOrigin const& origin, std::string_view window_label,
    std::string_view view_label, GrantCheck const& grant, OperationLookup const& has_operation)
{
    auto const module_and_operation = name.substr(namespace_prefix.size());
    auto const first_bar = module_and_operation.find('|');
    if (first_bar == std::string_view::npos)
        return not_allowed(name);
    if (grant.lookup(name, origin, window_label, view_label).empty())
        return not_allowed(name);

    auto const module = module_and_operation.substr(0, first_bar);
    auto operation = module_and_operation.substr(first_bar + 1);
    operation = operation.substr(0, operation.find('|'));
    auto full_name = std::string(namespace_prefix) + std::string(module) + "|" + std::string(operation);
    if (!has_operation || !has_operation(full_name))
        return not_found(operation);
    return Dispatch { Dispatch::Target::Operation, std::move(full_name) };
}

Decision decide_application_command(std::string_view name, RequestOrigin const& origin,
    std::string_view window_label, std::string_view view_label, GrantCheck const& grant)
{
    bool const needs_lookup = origin.kind == OriginKind::Remote || grant.grant().application_manifest_present;
    if (needs_lookup && grant.lookup(name, origin, window_label, view_label).empty())
        return not_allowed(name);
    // The program registers no application commands, so whatever the grant
    // admitted finds nothing to run.
    return not_found(name);
}

}

Decision decide(std::string_view name, RequestOrigin const& origin, std::string_view window_label,
    std::string_view view_label, GrantCheck const& grant, OperationLookup const& has_operation)
{
    if (name == channel_fetch_operation)
        return Dispatch { Dispatch::Target::ChannelFetch, std::string(channel_fetch_operation) };
    if (name.starts_with(namespace_prefix))
        return decide_namespaced(name, origin, window_label, view_label, grant, has_operation);
    return decide_application_command(name, origin, window_label, view_label, grant);
}

}
