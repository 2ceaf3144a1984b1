#include "placement/window_state_operations.h"

#include <cstdint>
#include <limits>
#include <string>

namespace tallygrove::placement {
namespace {

using Json = nlohmann::json;

Result<void> check_arguments_object(Json const& arguments)
{
    if (!arguments.is_null() && !arguments.is_object())
        return make_error("invalid arguments: expected an object");
    return {};
}

// `flags`: absent (or null) means the configured mask; otherwise an
// unsigned 32-bit integer no greater than 63.
Result<PlacementMask> mask_argument(Json const& arguments, PlacementMask fallback)
{
    if (auto checked = check_arguments_object(arguments); !checked)
        return checked.error();
    if (arguments.is_null())
        return fallback;
    auto flags = arguments.find("flags");
    if (flags == arguments.end() || flags->is_null())
        return fallback;
    // A page's JSON gives non-negative integers as unsigned; a value made in
    // code may carry them signed.
    bool fits = flags->is_number_unsigned()
        ? flags->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()
        : flags->is_number_integer() && flags->get<std::int64_t>() >= 0
            && flags->get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max();
    if (!fits)
        return make_error("invalid argument flags: expected an unsigned 32-bit integer");
    PlacementMask mask(flags->get<std::uint32_t>());
    if (!mask.is_valid())
        return make_error("Invalid state flags bits: " + std::to_string(mask.bits()));
    return mask;
}

Result<std::string> label_argument(Json const& arguments)
{
    if (!arguments.is_object())
        return make_error("invalid arguments: label is required");
    auto label = arguments.find("label");
    if (label == arguments.end() || label->is_null())
        return make_error("invalid arguments: label is required");
    if (!label->is_string())
        return make_error("invalid argument label: expected a string");
    return label->get<std::string>();
}

shell::PageAnswer answer_of(Result<void> const& done)
{
    if (!done)
        return done.error();
    return Json(nullptr);
}

}

Result<void> register_window_state_operations(shell::PageOperationRegistry& registry, PlacementMemory& memory,
    shell::WindowServices& services)
{
    using shell::OperationKind;
    auto saved = registry.register_operation(operations_namespace, "save_window_state", OperationKind::Asynchronous,
        [&memory](Json const& arguments) -> shell::PageAnswer {
            auto mask = mask_argument(arguments, memory.settings().mask);
            if (!mask)
                return mask.error();
            return answer_of(memory.save(mask.value()));
        });
    if (!saved)
        return saved;
    auto restored = registry.register_operation(operations_namespace, "restore_state", OperationKind::Asynchronous,
        [&memory, &services](Json const& arguments) -> shell::PageAnswer {
            auto mask = mask_argument(arguments, memory.settings().mask);
            if (!mask)
                return mask.error();
            auto label = label_argument(arguments);
            if (!label)
                return label.error();
            auto window = services.window_by_label(label.value());
            if (!window)
                return make_error("Couldn't find window with label: " + label.value());
            return answer_of(memory.restore(*window, mask.value()).result());
        });
    if (!restored)
        return restored;
    return registry.register_operation(operations_namespace, "filename", OperationKind::Immediate,
        [&memory](Json const&) -> shell::PageAnswer { return Json(memory.settings().file_name); });
}

}
