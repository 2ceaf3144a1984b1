#pragma once

// The deferral that an event's arguments give the host: once the host calls
// Complete(), the engine goes on with what the host answered, through the
// arguments' own finish(). A second Complete() is refused, as the engine's is.
// One let go of without Complete() is logged: its page would wait for ever.

#include "simulated_runtime.h"

namespace simulation {

template<typename Arguments>
class SimulatedDeferral final : public SimulatedObject<Unimplemented_ICoreWebView2Deferral> {
public:
    explicit SimulatedDeferral(ComPtr<Arguments> arguments)
        : SimulatedObject("deferral", { &IID_ICoreWebView2Deferral })
        , m_arguments(std::move(arguments))
    {
    }
    ~SimulatedDeferral() override
    {
        if (m_arguments)
            record({ { "call", "deferral-dropped" } });
    }
    HRESULT STDMETHODCALLTYPE Complete() override
    {
        if (!m_arguments)
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        m_arguments->finish();
        m_arguments.Reset();
        return S_OK;
    }

private:
    ComPtr<Arguments> m_arguments;
};

// Hands `arguments`' deferral to the host through `out` and notes in
// `deferred` that the event now waits for it.
template<typename Arguments>
HRESULT hand_out_deferral(Arguments* arguments, bool& deferred, ICoreWebView2Deferral** out)
{
    if (out == nullptr)
        return E_POINTER;
    deferred = true;
    *out = make<SimulatedDeferral<Arguments>>(ComPtr<Arguments>(arguments)).Detach();
    return S_OK;
}

}
