/*
 * Connects calls from a page to the placement memory. The save and restore handlers take their
 * JSON in two stages: the arguments are first unpacked into a small struct that checks presence
 * and type, then the flags become a mask, with the memory's configured mask standing in when none
 * were given. Only after both stages is the memory touched, so a refused call changes nothing. The
 * outcome goes back as JSON null or as the error. The handlers keep references to the memory and
 * the window services, so both must outlive the registered operations.
 */
#include "placement/window_state_operations.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tallygrove::placement {
namespace {

using Json = nlohmann::json;

// Null counts as a call without arguments. A save accepts that, because its only argument is
// optional; a restore gets past here too and is then refused by label_argument.
Result<void> check_arguments_object(Json const& arguments)
{
    if (!arguments.is_null() && !arguments.is_object())
        return make_error("invalid arguments: expected an object");
    return {};
}

// `flags`: absent (or null), or an unsigned 32-bit integer. Only its type is
// checked here; whether it is a valid mask is a question of its value.
Result<std::optional<std::uint32_t>> flags_argument(Json const& arguments)
{
    if (arguments.is_null())
        return std::optional<std::uint32_t>();
    auto flags = arguments.find("flags");
    if (flags == arguments.end() || flags->is_null())
        return std::optional<std::uint32_t>();
    // A page's JSON gives non-negative integers as unsigned; a value made in
    // code may carry them signed.
    bool fits = flags->is_number_unsigned()
        ? flags->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()
        : flags->is_number_integer() && flags->get<std::int64_t>() >= 0
            && flags->get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max();
    // The range is tested on the 64-bit value, before it is narrowed. 4294967295 passes;
    // 4294967296 would wrap to 0 if it were narrowed first, and is refused here. So are -1 and
    // 1.0, since a floating-point number is not an integer type even when its value is whole.
    if (!fits)
        return make_error("invalid argument flags: expected an unsigned 32-bit integer");
    return std::optional(flags->get<std::uint32_t>());
}

// `label`: a string, required.
Result<std::string> label_argument(Json const& arguments)
{
    // Callers have run check_arguments_object first, so the only non-object left is null, and the
    // message can speak of the missing label.
    if (!arguments.is_object())
        return make_error("invalid arguments: label is required");
    auto label = arguments.find("label");
    if (label == arguments.end() || label->is_null())
        return make_error("invalid arguments: label is required");
    if (!label->is_string())
        return make_error("invalid argument label: expected a string");
    return label->get<std::string>();
}

// The flags' value: absent means the configured mask; no greater than 63.
Result<PlacementMask> mask_of(std::optional<std::uint32_t> flags, PlacementMask fallback)
{
    // This tests presence, not value: flags given as 0 go on as an empty mask and do not fall back
    // to the configured one.
    if (!flags)
        return fallback;
    PlacementMask mask(*flags);
    if (!mask.is_valid())
        return make_error("Invalid state flags bits: " + std::to_string(mask.bits()));
    return mask;
}

struct SaveArguments {
    std::optional<std::uint32_t> flags;
};

// The label is a plain string because restore_arguments fails without one; only the flags can be
// absent by the time this is filled.
struct RestoreArguments {
    std::string label;
    std::optional<std::uint32_t> flags;
};

// Presence and type of every argument, before any value is looked at.
Result<SaveArguments> save_arguments(Json const& arguments)
{
    if (auto checked = check_arguments_object(arguments); !checked)
        return checked.error();
    auto flags = flags_argument(arguments);
    if (!flags)
        return flags.error();
    return SaveArguments { flags.value() };
}

Result<RestoreArguments> restore_arguments(Json const& arguments)
{
    if (auto checked = check_arguments_object(arguments); !checked)
        return checked.error();
    // The label is read before the flags, so a call with both wrong reports the label.
    auto label = label_argument(arguments);
    if (!label)
        return label.error();
    auto flags = flags_argument(arguments);
    if (!flags)
        return flags.error();
    return RestoreArguments { std::move(label).value(), flags.value() };
}

// A page needs some value even for an operation that yields nothing, so success becomes JSON null.
shell::PageAnswer answer_of(Result<void> const& done)
{
    if (!done)
        return done.error();
    return Json(nullptr);
}

}

// Registers one operation after another and stops at the first failure, which it returns.
// Operations registered before that stay registered.
Result<void> register_window_state_operations(shell::PageOperationRegistry& registry, PlacementMemory& memory,
    shell::WindowServices& services)
{
    using shell::OperationKind;
    auto saved = registry.register_operation(operations_namespace, "save_window_state", OperationKind::Asynchronous,
        [&memory](Json const& arguments) -> shell::PageAnswer {
            auto given = save_arguments(arguments);
            if (!given)
                return given.error();
            // The configured mask is read at each call, not when the handler is registered.
            auto mask = mask_of(given.value().flags, memory.settings().mask);
            if (!mask)
                return mask.error();
            return answer_of(memory.save(mask.value()));
        });
    if (!saved)
        return saved;
    auto restored = registry.register_operation(operations_namespace, "restore_state", OperationKind::Asynchronous,
        [&memory, &services](Json const& arguments) -> shell::PageAnswer {
            auto given = restore_arguments(arguments);
            if (!given)
                return given.error();
            // The flags are tested before the window is looked up.
            auto mask = mask_of(given.value().flags, memory.settings().mask);
            if (!mask)
                return mask.error();
            // Refers into `given`, which lives until the handler returns.
            auto const& label = given.value().label;
            auto window = services.window_by_label(label);
            if (!window)
                return make_error("Couldn't find window with label: " + label);
            return answer_of(memory.restore(*window, mask.value()).result());
        });
    if (!restored)
        return restored;
    // Needs no argument checks, since whatever the page passes is ignored.
    return registry.register_operation(operations_namespace, "filename", OperationKind::Immediate,
        [&memory](Json const&) -> shell::PageAnswer { return Json(memory.settings().file_name); });
}

}
