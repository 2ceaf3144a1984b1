#pragma once

// The bar that names the other site the view shows and offers the way back
// to the application. A flow of the application's (a sign-in with another
// provider) may take the view to another site; a user who gives up half way
// must never be stranded there, with no address bar and no back gesture.

#include "engines/webkit/webkit_view_bars.h"

#include <functional>
#include <string>

namespace tallygrove::shell {

class OtherSiteBar {
public:
    // `go_back` brings the application back into the view; `open_elsewhere`
    // hands the page on screen to the default browser.
    OtherSiteBar(ViewBars& bars, std::string application_name, std::function<void()> go_back,
        std::function<void(std::string const&)> open_elsewhere);
    ~OtherSiteBar();
    OtherSiteBar(OtherSiteBar const&) = delete;
    OtherSiteBar& operator=(OtherSiteBar const&) = delete;

    // Shows the bar for `site`, whose page at `address` is on screen, or
    // hides it for an empty one.
    void show_site(std::string const& site, std::string const& address = {});

private:
    static void on_response(GtkInfoBar*, gint response, gpointer self);
    GtkWidget* make_bar(std::string const& site);

    ViewBars& m_bars;
    std::string m_application_name;
    std::function<void()> m_go_back;
    std::function<void(std::string const&)> m_open_elsewhere;
    std::string m_site;
    std::string m_address;
};

}
