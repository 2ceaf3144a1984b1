#include "engines/webkit/webkit_other_site_bar.h"

#include "glib/glib_handles.h"
#include "glib/glib_callback_guard.h"
#include "shell/translation.h"

namespace tallygrove::shell {
namespace {

constexpr gint back_response = 1;
constexpr gint browser_response = 2;

}

OtherSiteBar::OtherSiteBar(ViewBars& bars, std::string application_name, std::function<void()> go_back,
    std::function<void(std::string const&)> open_elsewhere)
    : m_bars(bars)
    , m_application_name(std::move(application_name))
    , m_go_back(std::move(go_back))
    , m_open_elsewhere(std::move(open_elsewhere))
{
}

OtherSiteBar::~OtherSiteBar()
{
    // The bar's handler points here; the widget goes with its slot.
    show_site({});
}

void OtherSiteBar::show_site(std::string const& site, std::string const& address)
{
    m_address = address;
    if (site == m_site)
        return;
    m_site = site;
    if (site.empty())
        m_bars.hide(BarSlot::OtherSite);
    else
        m_bars.show(BarSlot::OtherSite, make_bar(site), BarClosing::NotByTheUser);
}

GtkWidget* OtherSiteBar::make_bar(std::string const& site)
{
    GtkWidget* bar = gtk_info_bar_new();
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_INFO);
    GtkWidget* label = gtk_label_new(fill_in(tr("This page is from %s."), site).c_str());
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);
    gtk_info_bar_add_button(GTK_INFO_BAR(bar), tr("Open in Browser"), browser_response);
    gtk_info_bar_add_button(GTK_INFO_BAR(bar), fill_in(tr("Back to %s"), m_application_name).c_str(), back_response);
    g_signal_connect(bar, "response", G_CALLBACK(on_response), this);
    return bar;
}

void OtherSiteBar::on_response(GtkInfoBar*, gint response, gpointer data)
{
    guard_callback("going back to the application", [&] {
        auto& self = *static_cast<OtherSiteBar*>(data);
        if (response == back_response && self.m_go_back)
            self.m_go_back();
        else if (response == browser_response && self.m_open_elsewhere && !self.m_address.empty())
            self.m_open_elsewhere(self.m_address);
    });
}

}
