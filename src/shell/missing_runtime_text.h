#pragma once

// What the missing-runtime dialog says, kept apart from the toolkit so that
// its exact wording can be checked without a display.

#include <string>

namespace tallygrove::shell {

// What keeps the browser engine from running.
enum class MissingRuntimeCause {
    // The engine's library or its helper programs are not installed.
    EngineMissing,
    // The system denies the user namespaces that the engine's sandbox needs.
    SandboxDenied,
};

struct MissingRuntimeText {
    std::string title;
    std::string first_paragraph;
    // The second paragraph is this lead-in followed by a link to the address.
    std::string link_lead_in;
    std::string download_address;
    std::string third_paragraph;
};

MissingRuntimeText missing_runtime_text(MissingRuntimeCause cause);

// The three paragraphs as Pango markup, with the address as a link whose
// visible text is the address itself.
std::string missing_runtime_markup(MissingRuntimeText const& text);

}
