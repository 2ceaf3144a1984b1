/*
 * Fills buffers with random bytes from ProcessPrng where the system has it, and from
 * BCryptGenRandom otherwise. The choice rests on one cached lookup; a caller can also name the
 * source, and then gets an error rather than the other source if it is not there.
 */
#include "platform/random_bytes_windows.h"

#include "platform/random_bytes.h"
#include "platform/windows_error.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

namespace tallygrove {
namespace {

using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE, SIZE_T);

// Looked up once. The DLL is never unloaded: the function stays valid for
// the life of the process.
ProcessPrngFunction process_prng()
{
    static ProcessPrngFunction const function = [] {
        // Searches the system folder only, so a DLL of the same name beside the program is not
        // picked up.
        HMODULE module = LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr)
            return ProcessPrngFunction {};
        return reinterpret_cast<ProcessPrngFunction>(
            reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")));
    }();
    // A null result is cached as well: a failed lookup is not tried again.
    return function;
}

Result<void> fill_from_bcrypt(std::span<std::uint8_t> bytes)
{
    // BCryptGenRandom takes at most a ULONG at a time.
    constexpr std::size_t largest_call = 1u << 30;
    while (!bytes.empty()) {
        // A buffer of 2.5 GiB is filled in calls of 1, 1 and 0.5 GiB, so the cast to ULONG loses
        // nothing.
        auto part = bytes.first(std::min(bytes.size(), largest_call));
        NTSTATUS status = BCryptGenRandom(nullptr, part.data(), static_cast<ULONG>(part.size()),
            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status))
            return make_error("BCryptGenRandom failed with status " + std::to_string(static_cast<unsigned long>(status)));
        bytes = bytes.subspan(part.size());
    }
    return {};
}

}

RandomSource preferred_random_source()
{
    return process_prng() != nullptr ? RandomSource::ProcessPrng : RandomSource::BCryptGenRandom;
}

Result<void> fill_random_from(RandomSource source, std::span<std::uint8_t> bytes)
{
    switch (source) {
    case RandomSource::ProcessPrng:
        if (auto function = process_prng()) {
            // Documented never to fail; it always returns TRUE.
            function(bytes.data(), bytes.size());
            return {};
        }
        return make_error("ProcessPrng is not in this system's bcryptprimitives.dll");
    case RandomSource::BCryptGenRandom:
        return fill_from_bcrypt(bytes);
    }
    // Reached only by a value outside the enumeration.
    return make_error("unknown source of random bytes");
}

Result<void> fill_random(std::span<std::uint8_t> bytes)
{
    return fill_random_from(preferred_random_source(), bytes);
}

}
