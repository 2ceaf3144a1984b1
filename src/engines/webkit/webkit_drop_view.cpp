#include "engines/webkit/webkit_drop_view.h"

#include "glib/glib_handles.h"
#include "glib/glib_callback_guard.h"

#include <cstdarg>
#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace tallygrove::shell {
namespace {

struct Point {
    gint x { 0 };
    gint y { 0 };
    guint time { 0 };
};

enum class DragOwner {
    // Nothing seen of this drag yet.
    Unknown,
    // Its addresses were asked for; nobody has answered the source yet.
    Deciding,
    // Every item is a local file: the shell's.
    Shell,
    // Anything else: the engine's, as if we were not here.
    Engine,
};

enum class Awaited { Nothing, Addresses, DroppedFiles };

struct StrvFree {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};
using StrvHandle = std::unique_ptr<gchar*, StrvFree>;

std::vector<std::string> addresses(GtkSelectionData* selection)
{
    StrvHandle uris(gtk_selection_data_get_uris(selection));
    std::vector<std::string> found;
    for (gchar** uri = uris.get(); uri != nullptr && *uri != nullptr; ++uri)
        found.emplace_back(*uri);
    return found;
}

std::optional<std::vector<std::string>> local_files(GtkSelectionData* selection)
{
    StrvHandle uris(gtk_selection_data_get_uris(selection));
    if (!uris || *uris.get() == nullptr)
        return std::nullopt;
    std::vector<std::string> paths;
    for (gchar** uri = uris.get(); *uri != nullptr; ++uri) {
        GCharHandle path(g_filename_from_uri(*uri, nullptr, nullptr));
        if (!path)
            return std::nullopt;
        paths.emplace_back(path.get());
    }
    return paths;
}

bool offers_addresses(GdkDragContext* context)
{
    GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
    for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uri_list)
            return true;
    }
    return false;
}

}

// One drag at a time, from its first motion to its drop or leave.
class DropRouter {
public:
    explicit DropRouter(GtkWidget* view)
        : m_view(view)
    {
    }
    ~DropRouter() { reset(); }

    void set_handler(FileDragHandler handler) { m_handler = std::move(handler); }
    void set_link_handler(DroppedLinksHandler handler) { m_link_handler = std::move(handler); }

    // Each returns whether the drag event is ours; the engine sees the rest.
    bool motion(GdkDragContext* context, Point at);
    bool leave(GdkDragContext* context, guint time);
    bool drop(GdkDragContext* context, Point at);
    bool data_received(GdkDragContext* context, Point at, GtkSelectionData* selection, guint info);

private:
    static gboolean on_deferred_leave(gpointer self);
    void begin(GdkDragContext* context);
    void decide(GdkDragContext* context, GtkSelectionData* selection);
    void hand_to_engine(GdkDragContext* context);
    void request(GdkDragContext* context, Awaited purpose, guint time);
    void emit(DragPhase phase, std::vector<std::string> paths, Point at);
    void mark_dropped_links();
    void cancel_deferred_leave();
    void reset();

    GtkWidget* m_view;
    FileDragHandler m_handler;
    DroppedLinksHandler m_link_handler;
    GObjectHandle<GdkDragContext> m_context;
    DragOwner m_owner { DragOwner::Unknown };
    Awaited m_awaited { Awaited::Nothing };
    Point m_last_motion;
    std::optional<Point> m_drop;
    std::vector<std::string> m_paths;
    // The addresses of a drag that the engine takes.
    std::vector<std::string> m_links;
    bool m_left { false };
    guint m_deferred_leave { 0 };
};

}

using tallygrove::shell::DropRouter;

struct TallygroveDropView {
    WebKitWebView parent;
    DropRouter* router;
};
struct TallygroveDropViewClass {
    WebKitWebViewClass parent_class;
};

G_DEFINE_TYPE(TallygroveDropView, tallygrove_drop_view, WEBKIT_TYPE_WEB_VIEW)

namespace tallygrove::shell {
namespace {

// Null only when the view could not get one at creation; it is then the
// engine's plain view.
DropRouter* router_of(GtkWidget* widget)
{
    return reinterpret_cast<TallygroveDropView*>(widget)->router;
}

// The engine handles drags in handlers connected after the class's own, so
// the class handlers below run first: a motion or drop answered TRUE, or a
// leave or data whose emission is stopped, never reaches the engine.
gboolean drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time)
{
    auto* router = router_of(widget);
    gboolean taken = FALSE;
    if (router != nullptr)
        guard_callback("handling a drag motion", [&] { taken = router->motion(context, { x, y, time }); });
    return taken;
}

void drag_leave(GtkWidget* widget, GdkDragContext* context, guint time)
{
    auto* router = router_of(widget);
    bool taken = false;
    if (router != nullptr)
        guard_callback("handling a drag leave", [&] { taken = router->leave(context, time); });
    if (taken)
        g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time)
{
    auto* router = router_of(widget);
    gboolean taken = FALSE;
    if (router != nullptr)
        guard_callback("handling a drop", [&] { taken = router->drop(context, { x, y, time }); });
    return taken;
}

void drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection,
    guint info, guint time)
{
    auto* router = router_of(widget);
    bool taken = false;
    if (router != nullptr)
        guard_callback("handling dragged data",
            [&] { taken = router->data_received(context, { x, y, time }, selection, info); });
    if (taken)
        g_signal_stop_emission_by_name(widget, "drag-data-received");
}

void finalize(GObject* object)
{
    delete reinterpret_cast<TallygroveDropView*>(object)->router;
    G_OBJECT_CLASS(tallygrove_drop_view_parent_class)->finalize(object);
}

}

bool DropRouter::motion(GdkDragContext* context, Point at)
{
    if (context != m_context.get())
        begin(context);
    cancel_deferred_leave();
    m_left = false;
    switch (m_owner) {
    case DragOwner::Unknown:
        if ((!m_handler && !m_link_handler) || !offers_addresses(context)) {
            m_owner = DragOwner::Engine;
            return false;
        }
        m_owner = DragOwner::Deciding;
        m_last_motion = at;
        request(context, Awaited::Addresses, at.time);
        return true;
    case DragOwner::Deciding:
        m_last_motion = at;
        return true;
    case DragOwner::Shell:
        emit(DragPhase::Over, {}, at);
        gdk_drag_status(context, GDK_ACTION_COPY, at.time);
        return true;
    case DragOwner::Engine:
        return false;
    }
    return false;
}

bool DropRouter::leave(GdkDragContext* context, guint)
{
    if (context != m_context.get())
        return false;
    bool ours = m_owner != DragOwner::Engine;
    // GTK sends a leave just before every drop, so the leave waits a turn of
    // the loop and is forgotten when a drop or a motion follows.
    if (m_deferred_leave == 0)
        m_deferred_leave = g_idle_add(on_deferred_leave, this);
    return ours;
}

gboolean DropRouter::on_deferred_leave(gpointer data)
{
    guard_callback("ending a drag", [&] {
        auto& self = *static_cast<DropRouter*>(data);
        self.m_deferred_leave = 0;
        if (self.m_owner == DragOwner::Deciding) {
            // Its addresses are still on their way: the leave follows the
            // enter, once it is known whether there is one.
            self.m_left = true;
            return;
        }
        if (self.m_owner == DragOwner::Shell)
            self.emit(DragPhase::Leave, {}, {});
        self.reset();
    });
    return G_SOURCE_REMOVE;
}

bool DropRouter::drop(GdkDragContext* context, Point at)
{
    if (context != m_context.get())
        begin(context);
    cancel_deferred_leave();
    switch (m_owner) {
    case DragOwner::Unknown:
        // A drop without a motion before it: nothing to decide with.
        m_owner = DragOwner::Engine;
        return false;
    case DragOwner::Deciding:
        m_drop = at;
        return true;
    case DragOwner::Shell:
        request(context, Awaited::DroppedFiles, at.time);
        m_drop = at;
        return true;
    case DragOwner::Engine:
        mark_dropped_links();
        return false;
    }
    return false;
}

bool DropRouter::data_received(GdkDragContext* context, Point at, GtkSelectionData* selection, guint)
{
    // Anything we did not ask for answers the engine's own requests.
    if (context != m_context.get() || m_awaited == Awaited::Nothing)
        return false;
    auto awaited = std::exchange(m_awaited, Awaited::Nothing);
    if (awaited == Awaited::Addresses) {
        decide(context, selection);
        return true;
    }
    // The files of a drop the shell takes.
    auto dropped_at = m_drop.value_or(at);
    bool delivered = false;
    guard_callback("raising a drop", [&] {
        emit(DragPhase::Drop, local_files(selection).value_or(m_paths), dropped_at);
        delivered = true;
    });
    // The source waits for an answer whatever happened here.
    gtk_drag_finish(context, delivered, FALSE, dropped_at.time);
    reset();
    return true;
}

void DropRouter::decide(GdkDragContext* context, GtkSelectionData* selection)
{
    auto files = local_files(selection);
    if (!files || !m_handler) {
        m_links = addresses(selection);
        hand_to_engine(context);
        return;
    }
    m_owner = DragOwner::Shell;
    m_paths = *files;
    emit(DragPhase::Enter, m_paths, m_last_motion);
    if (m_drop) {
        emit(DragPhase::Drop, m_paths, *m_drop);
        gtk_drag_finish(context, TRUE, FALSE, m_drop->time);
        reset();
    } else if (m_left) {
        emit(DragPhase::Leave, {}, {});
        reset();
    } else {
        gdk_drag_status(context, GDK_ACTION_COPY, m_last_motion.time);
    }
}

void DropRouter::hand_to_engine(GdkDragContext* context)
{
    m_owner = DragOwner::Engine;
    if (m_left && !m_drop) {
        // Gone before anyone answered it: the engine never saw it.
        reset();
        return;
    }
    // The engine sees the drag from its first motion on, as if it had been
    // the only one to watch it: the signals are raised again, and this time
    // the class handlers above let them through.
    auto motion = m_last_motion;
    auto drop = m_drop;
    gboolean handled = FALSE;
    g_signal_emit_by_name(m_view, "drag-motion", context, motion.x, motion.y, motion.time, &handled);
    if (drop) {
        mark_dropped_links();
        g_signal_emit_by_name(m_view, "drag-drop", context, drop->x, drop->y, drop->time, &handled);
    }
}

void DropRouter::mark_dropped_links()
{
    if (m_link_handler && !m_links.empty())
        m_link_handler(m_links);
}

void DropRouter::request(GdkDragContext* context, Awaited purpose, guint time)
{
    m_awaited = purpose;
    gtk_drag_get_data(m_view, context, gdk_atom_intern_static_string("text/uri-list"), time);
}

void DropRouter::emit(DragPhase phase, std::vector<std::string> paths, Point at)
{
    if (m_handler)
        m_handler(FileDrag { phase, std::move(paths), at.x, at.y });
}

void DropRouter::begin(GdkDragContext* context)
{
    // A drag the shell had, that ended without a word: close it for the page.
    if (m_owner == DragOwner::Shell)
        emit(DragPhase::Leave, {}, {});
    reset();
    m_context = retain(context);
}

void DropRouter::cancel_deferred_leave()
{
    if (m_deferred_leave != 0) {
        g_source_remove(m_deferred_leave);
        m_deferred_leave = 0;
    }
}

void DropRouter::reset()
{
    cancel_deferred_leave();
    m_context.reset();
    m_owner = DragOwner::Unknown;
    m_awaited = Awaited::Nothing;
    m_drop.reset();
    m_paths.clear();
    m_links.clear();
    m_left = false;
}

GtkWidget* new_drop_view(char const* first_property, ...)
{
    va_list properties;
    va_start(properties, first_property);
    GObject* view = g_object_new_valist(tallygrove_drop_view_get_type(), first_property, properties);
    va_end(properties);
    return GTK_WIDGET(view);
}

void set_drop_view_file_handler(GtkWidget* view, FileDragHandler handler)
{
    if (auto* router = router_of(view))
        router->set_handler(std::move(handler));
}

void set_drop_view_link_handler(GtkWidget* view, DroppedLinksHandler handler)
{
    if (auto* router = router_of(view))
        router->set_link_handler(std::move(handler));
}

}

static void tallygrove_drop_view_class_init(TallygroveDropViewClass* view_class)
{
    auto* widget_class = GTK_WIDGET_CLASS(view_class);
    widget_class->drag_motion = tallygrove::shell::drag_motion;
    widget_class->drag_leave = tallygrove::shell::drag_leave;
    widget_class->drag_drop = tallygrove::shell::drag_drop;
    widget_class->drag_data_received = tallygrove::shell::drag_data_received;
    G_OBJECT_CLASS(view_class)->finalize = tallygrove::shell::finalize;
}

static void tallygrove_drop_view_init(TallygroveDropView* view)
{
    // Called by GObject: a failed allocation leaves the engine's plain view.
    view->router = new (std::nothrow) DropRouter(GTK_WIDGET(view));
}
