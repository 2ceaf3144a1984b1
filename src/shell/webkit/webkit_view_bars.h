#pragma once

// The bars of ours that a view can show (the site the view has left the
// application for, finished downloads). They stand under the view, which
// gives up their height: a bar never hides the foot of the page (a chat's
// input, a footer), and the page hears of its new size as of any resize.
// The view keeps the window's top-left corner, so every pointer position a
// drop reports is still the window's own. One owner for every bar, so that
// two never fight for room: each kind has its slot, and a slot holds one bar
// at a time.

#include <array>
#include <gtk/gtk.h>

namespace tallygrove::shell {

enum class BarSlot {
    // The view shows a site other than the application.
    OtherSite,
    // What became of the page's downloads.
    Downloads,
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

    // Puts `bar` in `slot` in place of what was there; takes a reference.
    void show(BarSlot slot, GtkWidget* bar);
    void hide(BarSlot slot);
    // Hides `bar` if it is still the one in `slot`.
    void hide_bar(BarSlot slot, GtkWidget* bar);

private:
    static constexpr std::size_t index(BarSlot slot) { return static_cast<std::size_t>(slot); }

    GtkWidget* m_top;
    GtkWidget* m_column;
    std::array<GtkWidget*, 2> m_bars {};
};

}
