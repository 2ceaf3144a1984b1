#pragma once

// The boundary between a backend and the browser engine, the same for every
// engine: what a view is told (its settings and identity), what the engine
// needs before its first view (the bridge), the faults it reports, the file
// drags it hands over, and the view itself. The pieces that differ by
// toolkit are the handles of the view and of the window it goes into, which
// only the backend that made the engine reads. On Linux the engine lives in
// a module loaded at run time (shell/gtk/engine_loader.h), so that a machine
// without the engine still reaches our own code and can tell the user; on
// Windows the program links one engine (shell/win32/win32_engine.h).
//
// Where the toolkit lays the view out (a GtkWidget in a GtkWindow), the view
// is told nothing of its window. Where it does not (a child window or a
// WebView2 controller inside a Win32 toplevel), the backend tells the view
// its area, its window's moves and its window being minimised or given back.

#include "base/result.h"
#include "config/window_definition.h"
#include "bridge/bridge_endpoint.h"
#include "shell/page_events.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tallygrove::shell {

enum class ProfileKind { Persistent, Ephemeral };

struct ViewSettings {
    std::string start_address;
    // Pages whose origin is this address's are the application's own; every
    // other origin is some other site shown in the view.
    std::optional<Url> frontend_address;
    // How the view names the application to the user (in its questions).
    std::string application_name;
    ProfileKind profile { ProfileKind::Persistent };
    // Where a persistent profile lives; empty means the engine's own default.
    std::optional<std::filesystem::path> profile_folder;
    bool scripts_enabled { true };
    bool developer_tools { false };
    bool zoom_enabled { false };
    std::optional<std::string> user_agent;
    std::optional<std::string> proxy_url;
    std::optional<Rgba> background_color;
    // The engine's own command-line switches in place of its defaults, for
    // an engine that takes them (WebView2's browser arguments).
    std::optional<std::string> browser_arguments;
    // Whether the view takes the keyboard focus as soon as it exists, for an
    // engine whose view does not get it from its window.
    bool takes_focus { true };
    // Scripts the shell's modules run in every frame of every page, at the
    // start of each document, in the page's own world.
    std::vector<std::string> page_scripts;
};

// Which window and view a page's requests come from.
struct ViewIdentity {
    std::string window_label;
    std::string view_label;
};

// What the engine needs before its first view to carry the page bridge.
struct EngineSetup {
    // This run's bridge key, handed to the pages' bridge in each web process.
    std::string bridge_key;
    // The folder of our web-process extension, which the engine loads into
    // every web process; the only folder of ours the sandbox lets them see.
    std::filesystem::path extension_folder;
    // Where every bridge request goes; outlives the engine.
    BridgeEndpoint* bridge { nullptr };
};

// A drag of local files over a view, in the view's logical pixels.
struct FileDrag {
    DragPhase phase { DragPhase::Enter };
    // The dragged files; empty for Over and Leave.
    std::vector<std::string> paths;
    int x { 0 };
    int y { 0 };
};
using FileDragHandler = std::function<void(FileDrag const&)>;

// A fault that leaves the engine unable to show any page at all.
enum class EngineFaultKind {
    // The system denies what the web process's sandbox needs.
    SandboxDenied,
};
struct EngineFault {
    EngineFaultKind kind { EngineFaultKind::SandboxDenied };
    std::string description;
};
using EngineFaultHandler = std::function<void(EngineFault const&)>;

// The toolkit's handle of a view, as its backend puts it into a window: a
// GtkWidget* on GTK; on Win32 the view's child HWND, or null for a view
// that draws into its parent (WebView2). The view keeps what the handle
// points to alive for as long as the view lives.
struct NativeView {
    void* handle { nullptr };
};

// The toolkit's handle of the window a view goes into, for an engine that
// makes its view inside the window itself: the toplevel's HWND on Win32.
// Empty on GTK, where the backend puts the view's widget into the window.
struct NativeWindow {
    void* handle { nullptr };
};

// Where a view lies in its window, in the window's client pixels (physical
// pixels on Win32).
struct ViewArea {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
};

// Whether the view's window is on the screen or minimised.
enum class WindowShowing { Shown, Minimized };

class EngineView {
public:
    virtual ~EngineView() = default;
    virtual NativeView native_view() = 0;
    // From now on a drag whose every item is a local file goes to the handler
    // and never reaches the engine; every other drag reaches the engine as
    // usual. The handler is called on the loop thread.
    virtual void take_file_drags(FileDragHandler handler) = 0;
    // The user asked for the page again; on a page that stands in for one
    // that failed, this tries the failed address at once.
    virtual void reload() = 0;

    // For a view that the toolkit does not lay out; a toolkit's widget
    // ignores them. All on the loop thread.
    // The view covers `area` from now on. A minimised window's empty client
    // area is never passed: the view keeps its size.
    virtual void place(ViewArea const&) { }
    // The window moved on the screen; a view that draws in a window of its
    // own places its pop-ups by it.
    virtual void window_moved() { }
    // The window was minimised, or given back: a hidden view stops drawing.
    virtual void window_showing(WindowShowing) { }
};

class Engine {
public:
    virtual ~Engine() = default;
    // Called on the loop thread, outside any engine callback, so that the
    // handler may close the windows. Set before the first view is created.
    // An engine with no such fault (WebView2) keeps it and never calls it.
    virtual void on_fault(EngineFaultHandler handler) = 0;
    // Once, before the first view. An engine that loads no extension of ours
    // into its processes (WebView2) ignores `extension_folder`.
    virtual void set_up(EngineSetup setup) = 0;
    // The view starts loading its start address at once, so that every page
    // it shows has the bridge and the page scripts from its first document.
    // `window` is the window the view goes into, where the engine makes its
    // view inside the window itself; an engine whose backend puts the view
    // into the window ignores it.
    [[nodiscard]] virtual Result<std::unique_ptr<EngineView>> create_view(ViewSettings const& settings,
        ViewIdentity const& identity, NativeWindow window) = 0;
};

}
