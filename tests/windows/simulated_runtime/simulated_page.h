#pragma once

// The page's side of the simulation: frames, the event arguments the page
// raises, and the responses the view gives back. The test plays the page
// through the control file that TALLYGROVE_SIMULATION_CONTROL names, one
// JSON command a line:
//   {"do": "frame", "id": 2, "parent": 0, "name": "n", "source": "https://..."}  (parent 0: the top)
//   {"do": "message", "frame": 0, "source": "https://...", "json": "{...}"}
//   {"do": "request", "id": 7, "frame": 0, "uri": "...", "method": "POST",
//    "headers": {"Origin": "..."}, "body": "...", "kind": 1}
//   {"do": "process-failed", "kind": 1}
// the navigations of simulated_navigation.h, the downloads of
// simulated_downloads.h and the permission requests of simulated_permissions.h.

#include "simulated_runtime.h"

namespace simulation {

class Response final : public SimulatedObject<Unimplemented_ICoreWebView2WebResourceResponse> {
public:
    Response(IStream* content, int status, std::string reason, std::string headers);
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
    nlohmann::json describe() const;

private:
    std::string m_body;
    int m_status;
    std::string m_reason;
    std::string m_headers;
};

void read_control_commands();
// The web view closes: its frames go, and their handlers with them.
void close_frames();

}
