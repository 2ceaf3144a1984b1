#include "bridge/window_module.h"

namespace tallygrove::shell {
namespace {

using Json = nlohmann::json;

PageAnswer answer_of(Result<void> const& done)
{
    if (!done)
        return done.error();
    return Json(nullptr);
}

// Every operation acts on the window whose page asked.
template<typename Act>
CallerAwareHandler on_calling_window(WindowServices& windows, Act act)
{
    return [&windows, act](Json const& arguments, PageCaller const& caller) -> PageAnswer {
        auto window = windows.window_by_label(caller.window_label);
        if (!window)
            return make_error("Couldn't find window with label: " + caller.window_label);
        return act(*window, arguments);
    };
}

Result<std::string> title_argument(Json const& arguments)
{
    if (!arguments.is_object() || !arguments.contains("title") || arguments["title"].is_null())
        return make_error("invalid arguments: title is required");
    if (!arguments["title"].is_string())
        return make_error("invalid argument title: expected a string");
    return arguments["title"].get<std::string>();
}

// A press starts a move only while the button is still down, so it runs
// before the page's own handlers can hold it up; the second press of a
// double click toggles instead of moving.
constexpr char page_script[] = R"JS((() => {
  const attribute = "data-tallygrove-drag-region";
  const inRegion = (target) => {
    for (let node = target; node && node.nodeType === 1; node = node.parentElement) {
      const value = node.getAttribute(attribute);
      if (value !== null) return value !== "false";
    }
    return false;
  };
  window.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !inRegion(event.target)) return;
    const name = event.detail === 2 ? "plugin:window|internal_toggle_maximize"
      : event.detail === 1 ? "plugin:window|start_dragging" : null;
    const bridge = window.__TALLYGROVE_BRIDGE__;
    if (name && bridge) bridge.invoke(name).catch(() => {});
  }, true);
})();)JS";

}

Result<void> register_window_module(PageOperationRegistry& operations, WindowServices& windows)
{
    auto title = operations.register_operation(window_module_namespace, "set_title", OperationKind::Asynchronous,
        on_calling_window(windows, [](ShellWindow& window, Json const& arguments) -> PageAnswer {
            auto text = title_argument(arguments);
            if (!text)
                return text.error();
            return answer_of(window.set_title(text.value()));
        }));
    if (!title)
        return title;
    auto dragging = operations.register_operation(window_module_namespace, "start_dragging",
        OperationKind::Asynchronous, on_calling_window(windows, [](ShellWindow& window, Json const&) -> PageAnswer {
            return answer_of(window.start_dragging());
        }));
    if (!dragging)
        return dragging;
    return operations.register_operation(window_module_namespace, "internal_toggle_maximize",
        OperationKind::Asynchronous, on_calling_window(windows, [](ShellWindow& window, Json const&) -> PageAnswer {
            return answer_of(window.toggle_maximize());
        }));
}

char const* window_module_page_script()
{
    return page_script;
}

}
