#pragma once

// Microsoft's WebView2 SDK header, as this tree compiles it with mingw-w64:
// through the compat folder (EventToken.h) and with -isystem. Interface ids
// are the header's IID_ constants: __uuidof of its interfaces does not link
// with mingw-w64.

#include <windows.h>

#include <objbase.h>
#include <WebView2.h>
#include <wrl/client.h>

#include "base/result.h"
#include "platform/windows_error.h"

#include <string>

namespace tallygrove::shell {

using Microsoft::WRL::ComPtr;

// Takes over a reference that `fresh` already holds. mingw-w64's
// ComPtr::Attach adds a reference of its own, unlike Microsoft's, and would
// leak one; this is the only way our code takes over a new reference.
template<typename T>
ComPtr<T> adopt(T* fresh)
{
    ComPtr<T> held;
    *held.GetAddressOf() = fresh;
    return held;
}

// ComPtr::As needs __uuidof; this takes the header's IID_ constant instead.
template<typename Wanted>
HRESULT query_interface(IUnknown* from, IID const& id, ComPtr<Wanted>& out)
{
    if (from == nullptr)
        return E_POINTER;
    return from->QueryInterface(id, reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
}

// A string the engine allocated with CoTaskMemAlloc, as UTF-8; frees it.
std::string take_engine_string(LPWSTR text);

}
