#include "shell/webkit/webkit_view_bars.h"

namespace tallygrove::shell {

ViewBars::ViewBars(GtkWidget* view)
    : m_top(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))
    , m_column(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))
{
    g_object_ref_sink(m_top);
    gtk_box_pack_start(GTK_BOX(m_top), view, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(m_top), m_column, FALSE, FALSE, 0);
    // The view starts where the window's content does, so a position in the
    // view is one in the window: a drop needs no translation.
    gtk_widget_show(m_column);
    gtk_widget_show(m_top);
}

ViewBars::~ViewBars()
{
    for (auto*& bar : m_bars) {
        if (bar != nullptr)
            g_object_unref(bar);
        bar = nullptr;
    }
    g_object_unref(m_top);
}

void ViewBars::show(BarSlot slot, GtkWidget* bar)
{
    hide(slot);
    m_bars[index(slot)] = GTK_WIDGET(g_object_ref_sink(bar));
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
    gtk_container_remove(GTK_CONTAINER(m_column), bar);
    g_object_unref(bar);
    bar = nullptr;
}

}
