// Any bytes, read as a page-bridge request, keep the bridge's promises: no
// request without the right key gets anything but silence, the empty grant
// lets nothing through but the channel fetch, the permissive grant lets
// through exactly its operations from own pages, a name is judged whole (a
// NUL cuts nothing short) and only up to its bound, and classifying an
// origin never fails. bridge_request_checks.h describes how bytes become a request.

#include "bridge_request_checks.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<char const*>(data), size);
    auto checked = tallygrove::permissions::fuzzing::check_bridge_request(input);
    if (!checked) {
        std::fprintf(stderr, "bridge request check failed: %s\n", checked.error().message.c_str());
        std::abort();
    }
    return 0;
}
