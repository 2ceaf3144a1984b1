#include "engines/webkit/webkit_view_bars.h"

#include "glib/glib_callback_guard.h"
#include "shell/translation.h"

#include <algorithm>
#include <atk/atk.h>

namespace tallygrove::shell {
namespace {

bool is_plain_tab(GdkEventKey const* event)
{
    bool tab = event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_KP_Tab || event->keyval == GDK_KEY_ISO_Left_Tab;
    auto modifiers = event->state & gtk_accelerator_get_default_mod_mask() & ~GDK_SHIFT_MASK;
    return tab && modifiers == 0;
}

GtkDirectionType direction_of(GdkEventKey const* event)
{
    bool backward = event->keyval == GDK_KEY_ISO_Left_Tab || (event->state & GDK_SHIFT_MASK) != 0;
    return backward ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD;
}

GtkWidget* new_close_button()
{
    auto* button = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON);
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_widget_set_tooltip_text(button, tr("Close"));
    // A button that shows only an icon has no name for a screen reader.
    atk_object_set_name(gtk_widget_get_accessible(button), tr("Close"));
    return button;
}

}

ViewBars::ViewBars(GtkWidget* view)
    : m_view(view)
    , m_top(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))
    , m_column(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))
    , m_action_widths(gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL))
    , m_closing_widths(gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL))
{
    g_object_ref_sink(m_top);
    gtk_box_pack_start(GTK_BOX(m_top), view, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(m_top), m_column, FALSE, FALSE, 0);
    // The view starts where the window's content does, so a position in the
    // view is one in the window: a drop needs no translation.
    gtk_widget_show(m_column);
    gtk_widget_show(m_top);
    // Ahead of the engine's own handler, which takes every key for the page.
    m_view_key_handler = g_signal_connect(view, "key-press-event", G_CALLBACK(on_view_key), this);
    // Every Tab that neither the page nor a button used passes here on its
    // way up to the window, which would otherwise move the focus itself.
    m_top_key_handler = g_signal_connect(m_top, "key-press-event", G_CALLBACK(on_key_passed_up), this);
}

ViewBars::~ViewBars()
{
    g_signal_handler_disconnect(m_top, m_top_key_handler);
    // A destroyed view has already dropped its handlers.
    if (g_signal_handler_is_connected(m_view, m_view_key_handler))
        g_signal_handler_disconnect(m_view, m_view_key_handler);
    for (auto*& bar : m_bars) {
        if (bar != nullptr)
            g_object_unref(bar);
        bar = nullptr;
    }
    g_object_unref(m_top);
}

void ViewBars::show(BarSlot slot, GtkWidget* bar, BarClosing closing)
{
    hide(slot);
    m_bars[index(slot)] = GTK_WIDGET(g_object_ref_sink(bar));
    line_up(GTK_INFO_BAR(bar), closing);
    gtk_box_pack_start(GTK_BOX(m_column), bar, FALSE, FALSE, 0);
    // Bars keep their slot's order whatever order they came in.
    gtk_box_reorder_child(GTK_BOX(m_column), bar, static_cast<int>(index(slot)));
    gtk_widget_show_all(bar);
}

void ViewBars::hide_bar(BarSlot slot, GtkWidget* bar)
{
    if (m_bars[index(slot)] == bar)
        hide(slot);
}

void ViewBars::hide(BarSlot slot)
{
    auto*& bar = m_bars[index(slot)];
    if (bar == nullptr)
        return;
    auto* window = gtk_widget_get_toplevel(bar);
    auto* focus = GTK_IS_WINDOW(window) ? gtk_window_get_focus(GTK_WINDOW(window)) : nullptr;
    bool keyboard_in_bar = focus != nullptr && gtk_widget_is_ancestor(focus, bar);
    gtk_container_remove(GTK_CONTAINER(m_column), bar);
    g_object_unref(bar);
    bar = nullptr;
    // A bar closed from the keyboard leaves it in the page, not nowhere.
    if (keyboard_in_bar)
        gtk_widget_grab_focus(m_view);
}

// Every bar: its message, its actions, then the closing column. The actions
// share one width and the closing column another, across all bars, so the
// buttons of stacked bars stand in columns from the right edge.
void ViewBars::line_up(GtkInfoBar* bar, BarClosing closing)
{
    auto* actions = gtk_info_bar_get_action_area(bar);
    GList* buttons = gtk_container_get_children(GTK_CONTAINER(actions));
    for (auto* item = buttons; item != nullptr; item = item->next)
        gtk_size_group_add_widget(m_action_widths.get(), GTK_WIDGET(item->data));
    g_list_free(buttons);

    GtkWidget* last = nullptr;
    if (closing == BarClosing::ByTheUser) {
        last = new_close_button();
        // Escape answers the same, through the info bar's own binding.
        gtk_info_bar_add_action_widget(bar, last, GTK_RESPONSE_CANCEL);
    } else {
        // Room for a close button this bar does not have.
        last = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_container_add(GTK_CONTAINER(actions), last);
    }
    gtk_button_box_set_child_non_homogeneous(GTK_BUTTON_BOX(actions), last, TRUE);
    gtk_size_group_add_widget(m_closing_widths.get(), last);
}

ViewBars::KeyPress ViewBars::key_press_of(GdkEventKey const* event)
{
    return KeyPress { .time = event->time, .keyval = event->keyval, .keycode = event->hardware_keycode };
}

gboolean ViewBars::on_view_key(GtkWidget*, GdkEventKey* event, gpointer data)
{
    static_cast<ViewBars*>(data)->note_view_key(key_press_of(event));
    return FALSE;
}

void ViewBars::note_view_key(KeyPress key)
{
    // A copy coming back through the view is already known.
    if (the_view_had(key))
        return;
    m_view_keys[m_next_view_key] = key;
    m_next_view_key = (m_next_view_key + 1) % m_view_keys.size();
}

bool ViewBars::the_view_had(KeyPress key) const
{
    return std::find(m_view_keys.begin(), m_view_keys.end(), key) != m_view_keys.end();
}

gboolean ViewBars::on_key_passed_up(GtkWidget*, GdkEventKey* event, gpointer data)
{
    bool handled = false;
    guard_callback("moving the keyboard focus", [&] {
        if (is_plain_tab(event))
            handled = static_cast<ViewBars*>(data)->move_tab(event);
    });
    return handled ? TRUE : FALSE;
}

// The engine hands a key to the page and, when the page did not use it,
// sends a copy of it again to the window. At the page's last element the
// page has already handed the focus on to the next widget (the first bar
// button), so the copy would move it once more; and while the copy is under
// way the engine passes up the next key the view gets instead of giving it
// to the page. Where GTK would wrap round, it would put the focus on the view
// itself, with no element of the page focused: a stop the user cannot see.
bool ViewBars::move_tab(GdkEventKey* event)
{
    auto* window = gtk_widget_get_toplevel(m_top);
    auto* focus = GTK_IS_WINDOW(window) ? gtk_window_get_focus(GTK_WINDOW(window)) : nullptr;
    bool the_view_had_it = the_view_had(key_press_of(event));
    if (focus == m_view) {
        // The page let the Tab go and the focus came round to the view: the
        // page starts again from its first (or last) element. Once: a page
        // that lets it go again has nothing to focus, and GTK goes on.
        if (!the_view_had_it || key_press_of(event) == m_resent_key)
            return false;
        tab_into_page(event);
        return true;
    }
    if (focus == nullptr || !gtk_widget_is_ancestor(focus, m_column))
        return false;
    if (the_view_had_it) {
        // The copy of a Tab the page has already used to hand the focus to a
        // bar. The view gets it back, which ends the engine's wait for it.
        gtk_widget_event(m_view, reinterpret_cast<GdkEvent*>(event));
        return true;
    }
    if (gtk_widget_child_focus(m_column, direction_of(event)))
        return true;
    gtk_widget_grab_focus(m_view);
    tab_into_page(event);
    return true;
}

void ViewBars::tab_into_page(GdkEventKey* event)
{
    m_resent_key = key_press_of(event);
    gtk_widget_event(m_view, reinterpret_cast<GdkEvent*>(event));
}

}
