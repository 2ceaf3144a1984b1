#pragma once

// IUnknown for a simulated object: an atomic count, and QueryInterface that
// answers the interface ids of its chain and E_NOINTERFACE for any other,
// as a runtime that lacks a newer interface does.

#include "simulation_log.h"

#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <vector>
#include <wrl/client.h>

namespace simulation {

using Microsoft::WRL::ComPtr;

template<typename Base>
class SimulatedObject : public Base {
public:
    SimulatedObject(char const* kind, std::vector<IID const*> answers)
        : m_kind(kind)
        , m_answers(std::move(answers))
    {
        object_made(kind);
    }
    virtual ~SimulatedObject() { object_gone(m_kind); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID asked, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        bool known = IsEqualIID(asked, IID_IUnknown);
        for (auto const* id : m_answers)
            known = known || IsEqualIID(asked, *id);
        if (!known)
            return E_NOINTERFACE;
        // A single chain of interfaces: the object is each of them at the same address.
        *out = static_cast<Base*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_count; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --m_count;
        if (std::getenv("TALLYGROVE_SIMULATION_TRACE") != nullptr)
            record({ { "call", "Release" }, { "object", m_kind }, { "left", left } });
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<ULONG> m_count { 1 };
    char const* m_kind;
    std::vector<IID const*> m_answers;
};

// A value as the engine's getters give it.
template<typename Value>
HRESULT answer_value(Value value, Value* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// A flag as the engine's getters give it.
inline HRESULT answer(bool value, BOOL* out)
{
    return answer_value<BOOL>(value ? TRUE : FALSE, out);
}

// Takes over the reference `fresh` holds: mingw-w64's ComPtr::Attach adds one.
template<typename T>
ComPtr<T> adopt(T* fresh)
{
    ComPtr<T> held;
    *held.GetAddressOf() = fresh;
    return held;
}

// A new simulated object, held by its ComPtr alone.
template<typename Object, typename... Arguments>
ComPtr<Object> make(Arguments&&... arguments)
{
    return adopt(new Object(std::forward<Arguments>(arguments)...));
}

}
