#include "shell/win32/win32_com_apartment.h"

#include <cstdio>
#include <objbase.h>
#include <utility>

namespace tallygrove::shell {

Result<ComApartment> ComApartment::enter()
{
    HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(entered)) {
        // RPC_E_CHANGED_MODE: something in the process already made this
        // thread multithreaded, and the view cannot be made on it.
        char text[96];
        std::snprintf(text, sizeof text, "could not make the window thread a COM apartment (0x%08lX)",
            static_cast<unsigned long>(entered));
        return Error { text };
    }
    // S_FALSE: already in a single-threaded apartment, which this call
    // joined once more and must leave as often.
    ComApartment apartment;
    apartment.m_entered = true;
    return apartment;
}

ComApartment::ComApartment(ComApartment&& other) noexcept
    : m_entered(std::exchange(other.m_entered, false))
{
}

ComApartment::~ComApartment()
{
    if (m_entered)
        CoUninitialize();
}

}
