#include "shell/webkit/webkit_other_site_bar.h"

#include "shell/gtk/glib_handles.h"
#include "shell/gtk/gtk_callback_guard.h"
#include "shell/translation.h"

namespace tallygrove::shell {
namespace {

constexpr gint back_response = 1;

}

OtherSiteBar::OtherSiteBar(ViewBars& bars, std::string application_name, std::function<void()> go_back)
    : m_bars(bars)
    , m_application_name(std::move(application_name))
    , m_go_back(std::move(go_back))
{
}

OtherSiteBar::~OtherSiteBar()
{
    // The bar's handler points here; the widget goes with its slot.
    show_site({});
}

void OtherSiteBar::show_site(std::string const& site)
{
    if (site == m_site)
        return;
    m_site = site;
    if (site.empty())
        m_bars.hide(BarSlot::OtherSite);
    else
        m_bars.show(BarSlot::OtherSite, make_bar(site));
}

GtkWidget* OtherSiteBar::make_bar(std::string const& site)
{
    GtkWidget* bar = gtk_info_bar_new();
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_INFO);
    GCharHandle text(g_strdup_printf(tr("This page is from %s."), site.c_str()));
    GtkWidget* label = gtk_label_new(text.get());
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);
    GCharHandle back(g_strdup_printf(tr("Back to %s"), m_application_name.c_str()));
    gtk_info_bar_add_button(GTK_INFO_BAR(bar), back.get(), back_response);
    g_signal_connect(bar, "response", G_CALLBACK(on_response), this);
    return bar;
}

void OtherSiteBar::on_response(GtkInfoBar*, gint response, gpointer data)
{
    guard_callback("going back to the application", [&] {
        if (response != back_response)
            return;
        auto& self = *static_cast<OtherSiteBar*>(data);
        if (self.m_go_back)
            self.m_go_back();
    });
}

}
