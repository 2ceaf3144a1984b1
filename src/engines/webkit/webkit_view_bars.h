#pragma once

// The bars of ours that a view can show (the site the view has left the
// application for, finished downloads). They stand under the view, which
// gives up their height: a bar never hides the foot of the page (a chat's
// input, a footer), and the page hears of its new size as of any resize.
// The view keeps the window's top-left corner, so every pointer position a
// drop reports is still the window's own. One owner for every bar, so that
// two never fight for room: each kind has its slot, and a slot holds one bar
// at a time.
//
// The owner also keeps the bars in line and in the keyboard's way round:
// every bar ends in the same column (× where the user may close it, room for
// one where not), and every action button has the width of the widest, so
// stacked bars' buttons stand in columns. Tab goes from the page's last
// element to the bars' buttons and from the last button back to the page's
// first element (Shift+Tab the other way), never to the view itself with
// nothing in it focused.

#include "glib/glib_handles.h"

#include <array>
#include <gtk/gtk.h>

namespace tallygrove::shell {

enum class BarSlot {
    // The view shows a site other than the application.
    OtherSite,
    // What became of the page's downloads.
    Downloads,
};

enum class BarClosing {
    // × and Escape close the bar; it answers GTK_RESPONSE_CANCEL.
    ByTheUser,
    // The bar goes only when what it tells of is over.
    NotByTheUser,
};

class ViewBars {
public:
    // Wraps `view`, which must not have a parent yet.
    explicit ViewBars(GtkWidget* view);
    ~ViewBars();
    ViewBars(ViewBars const&) = delete;
    ViewBars& operator=(ViewBars const&) = delete;

    // The widget that goes where the view would have gone.
    GtkWidget* top() const { return m_top; }

    // Puts `bar`, a GtkInfoBar with its action buttons, in `slot` in place of
    // what was there; takes a reference.
    void show(BarSlot slot, GtkWidget* bar, BarClosing closing);
    void hide(BarSlot slot);
    // Hides `bar` if it is still the one in `slot`.
    void hide_bar(BarSlot slot, GtkWidget* bar);

private:
    // One key press, as the view saw it and as it may come back.
    struct KeyPress {
        guint32 time { 0 };
        guint keyval { 0 };
        guint16 keycode { 0 };
        bool operator==(KeyPress const&) const = default;
    };

    // The engine answers keys one by one, and sends each copy of an unused
    // key through the view again while the view has the focus: the copy of
    // Shift can come after the view already took the Tab that followed it.
    // So a copy is known by the presses the view saw lately, not the last one.
    static constexpr std::size_t remembered_view_keys = 8;

    static constexpr std::size_t index(BarSlot slot) { return static_cast<std::size_t>(slot); }
    static KeyPress key_press_of(GdkEventKey const* event);
    static gboolean on_view_key(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_key_passed_up(GtkWidget*, GdkEventKey* event, gpointer self);

    void line_up(GtkInfoBar* bar, BarClosing closing);
    void note_view_key(KeyPress key);
    bool the_view_had(KeyPress key) const;
    bool move_tab(GdkEventKey* event);
    void tab_into_page(GdkEventKey* event);

    GtkWidget* m_view;
    GtkWidget* m_top;
    GtkWidget* m_column;
    std::array<GtkWidget*, 2> m_bars {};
    GObjectHandle<GtkSizeGroup> m_action_widths;
    GObjectHandle<GtkSizeGroup> m_closing_widths;
    gulong m_view_key_handler { 0 };
    gulong m_top_key_handler { 0 };
    std::array<KeyPress, remembered_view_keys> m_view_keys {};
    std::size_t m_next_view_key { 0 };
    KeyPress m_resent_key;
};

}
