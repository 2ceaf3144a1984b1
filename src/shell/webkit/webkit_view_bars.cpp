#include "shell/webkit/webkit_view_bars.h"

namespace tallygrove::shell {

ViewBars::ViewBars(GtkWidget* view)
    : m_overlay(gtk_overlay_new())
    , m_column(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))
{
    g_object_ref_sink(m_overlay);
    gtk_container_add(GTK_CONTAINER(m_overlay), view);
    gtk_widget_set_valign(m_column, GTK_ALIGN_END);
    gtk_widget_set_halign(m_column, GTK_ALIGN_FILL);
    gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), m_column);
    // The column itself takes no input: only its bars do.
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(m_overlay), m_column, TRUE);
    gtk_widget_show(m_column);
    gtk_widget_show(m_overlay);
}

ViewBars::~ViewBars()
{
    for (auto*& bar : m_bars) {
        if (bar != nullptr)
            g_object_unref(bar);
        bar = nullptr;
    }
    g_object_unref(m_overlay);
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
