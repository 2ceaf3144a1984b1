#include "shell/missing_runtime_text.h"

#include "shell/markup_escape.h"
#include "shell/translation.h"

namespace tallygrove::shell {

// The engine's own site: it says what the engine is and how each system
// installs it.
constexpr char engine_site[] = "https://webkitgtk.org/";

// The title is the one the program's design fixes, in every language; the
// paragraphs are this platform's own and are translated.
MissingRuntimeText missing_runtime_text(MissingRuntimeCause cause)
{
    if (cause == MissingRuntimeCause::SandboxDenied) {
        return {
            .title = "Error",
            .first_paragraph = tr("Could not start the sandbox of the WebKitGTK engine."),
            .link_lead_in = tr("The sandbox needs user namespaces, and this system does not let this user create them. "
                               "Ask your administrator to allow them (the kernel setting user.max_user_namespaces, "
                               "or the security policy that restricts them), or read about the engine at "),
            .download_address = engine_site,
            .third_paragraph = tr("The sandbox keeps web pages apart from the rest of the system; "
                                  "this program does not run without it."),
        };
    }
    return {
        .title = "Error",
        .first_paragraph = tr("Could not find the WebKitGTK engine."),
        .link_lead_in = tr("Make sure the package libwebkit2gtk-4.1-0 is installed, or read about the engine at "),
        .download_address = engine_site,
        .third_paragraph = tr("If it is installed, it may be damaged or incomplete; reinstalling the package repairs it."),
    };
}

std::string missing_runtime_markup(MissingRuntimeText const& text)
{
    auto address = escape_markup(text.download_address);
    return escape_markup(text.first_paragraph) + "\n\n" + escape_markup(text.link_lead_in) + "<a href=\"" + address
        + "\">" + address + "</a>\n\n" + escape_markup(text.third_paragraph);
}

}
