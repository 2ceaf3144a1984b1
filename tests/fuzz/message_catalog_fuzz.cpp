// Any input is read whole or refused whole without a read outside it; a
// catalog that is read holds no more words than its tables have rows.

#include "catalogs/message_catalog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using tallygrove::catalogs::MessageCatalog;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    auto catalog = MessageCatalog::read(std::string_view(reinterpret_cast<char const*>(data), size));
    if (!catalog)
        return 0;
    if (catalog.value().size() > size / 8)
        std::abort();
    // A lookup of words the input may hold, and of words it cannot.
    char const english[] = "Camera";
    auto found = catalog.value().translate(english);
    if (found == nullptr || (found != english && *found == '\0'))
        std::abort();
    return 0;
}
