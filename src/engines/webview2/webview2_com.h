#pragma once

// Our own COM objects for the engine: handlers for its completions and
// events, and the reference count they share. A handler holds a function
// that captures its owner weakly, so that one arriving after its window
// closed finds the owner gone and does nothing.

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "engines/webview2/webview2_sdk.h"

#include <atomic>
#include <functional>
#include <utility>

namespace tallygrove::shell {

// IUnknown for an object that answers `Interfaces` (and IUnknown), with an
// atomic count; the object deletes itself when the count reaches zero.
template<typename Primary, IID const& primary_id>
class ComObject : public Primary {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID asked, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(asked, IID_IUnknown) && !IsEqualIID(asked, primary_id) && !answers(asked))
            return E_NOINTERFACE;
        *out = interface_for(asked);
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_count; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --m_count;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;
    // Further interfaces, for an object that implements a derived one.
    virtual bool answers(REFIID) const { return false; }
    virtual void* interface_for(REFIID) { return static_cast<Primary*>(this); }

private:
    std::atomic<ULONG> m_count { 1 };
};

template<typename Interface, IID const& interface_id, typename Method = decltype(&Interface::Invoke)>
class Handler;

// A completion or event handler whose Invoke calls `function`. Nothing the
// function throws leaves it: the engine calls it from its message loop.
template<typename Interface, IID const& interface_id, typename Owner, typename... Arguments>
class Handler<Interface, interface_id, HRESULT (STDMETHODCALLTYPE Owner::*)(Arguments...)> final
    : public ComObject<Interface, interface_id> {
public:
    using Function = std::function<HRESULT(Arguments...)>;
    explicit Handler(Function function)
        : m_function(std::move(function))
    {
    }
    HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override
    {
        HRESULT result = S_OK;
        if (auto failure = run_guarded([&] { result = m_function(arguments...); })) {
            run_guarded([&] { report_failure("a WebView2 handler failed", *failure); });
            return E_FAIL;
        }
        return result;
    }

private:
    Function m_function;
};

// A new handler, held by its ComPtr alone.
template<typename Interface, IID const& interface_id, typename Function>
ComPtr<Interface> make_handler(Function function)
{
    return adopt<Interface>(new Handler<Interface, interface_id>(std::move(function)));
}

}
