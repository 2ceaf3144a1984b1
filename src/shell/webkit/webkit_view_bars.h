#pragma once

// The bars of ours that a view can show (the site the view has left the
// application for, finished downloads). They float over the view's lower
// edge in an overlay, so the view keeps the whole window: what the page
// sees of its size, and every pointer position a drop reports, stay the
// window's own. One owner for every bar, so that two never fight for room:
// each kind has its slot, and a slot holds one bar at a time.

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
    GtkWidget* top() const { return m_overlay; }

    // Puts `bar` in `slot` in place of what was there; takes a reference.
    void show(BarSlot slot, GtkWidget* bar);
    void hide(BarSlot slot);

private:
    static constexpr std::size_t index(BarSlot slot) { return static_cast<std::size_t>(slot); }

    GtkWidget* m_overlay;
    GtkWidget* m_column;
    std::array<GtkWidget*, 2> m_bars {};
};

}
