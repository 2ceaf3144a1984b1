#include "shell/win32/win32_com_apartment.h"

#include "platform/windows_error.h"

#include <objbase.h>
#include <utility>

namespace tallygrove::shell {

Result<ComApartment> ComApartment::enter()
{
    HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(entered)) {
        // RPC_E_CHANGED_MODE: something in the process already made this
        // thread multithreaded, and the view cannot be made on it.
        return com_error("CoInitializeEx for the window thread", entered);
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
