#pragma once

// An event of a simulated object: handlers under registration tokens, as
// the engine keeps them; removing a token stops its handler at once.

#include "simulation_log.h"

#include <cstdint>
#include <utility>
#include <vector>
#include <wrl/client.h>

namespace simulation {

// How many of the host's handlers are running: the engine runs them one at a
// time, and a host that pumps messages inside one (a modal dialog) gets no
// further event until that handler returns.
inline int handlers_running = 0;

template<typename Handler>
class SimulatedEvent {
public:
    explicit SimulatedEvent(char const* name)
        : m_name(name)
    {
    }

    HRESULT add(Handler* handler, EventRegistrationToken* token)
    {
        if (handler == nullptr || token == nullptr)
            return E_POINTER;
        token->value = ++m_last_token;
        m_handlers.emplace_back(token->value, handler);
        record({ { "call", std::string("add_") + m_name }, { "token", token->value } });
        return S_OK;
    }

    HRESULT remove(EventRegistrationToken token)
    {
        std::erase_if(m_handlers, [&](auto const& entry) { return entry.first == token.value; });
        record({ { "call", std::string("remove_") + m_name }, { "token", token.value } });
        return S_OK;
    }

    // Each handler registered now is called, even if an earlier one removes it.
    template<typename... Arguments>
    void raise(Arguments... arguments)
    {
        auto handlers = m_handlers;
        for (auto& [token, handler] : handlers) {
            ++handlers_running;
            handler->Invoke(arguments...);
            --handlers_running;
        }
    }

    bool empty() const { return m_handlers.empty(); }
    void clear() { m_handlers.clear(); }

private:
    char const* m_name;
    std::int64_t m_last_token { 0 };
    std::vector<std::pair<std::int64_t, Microsoft::WRL::ComPtr<Handler>>> m_handlers;
};

}

// The add_ and remove_ methods of an event named Name, kept in `member`.
#define SIMULATED_EVENT(Name, Handler, member)                                                                         \
    HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) override                     \
    {                                                                                                                  \
        return member.add(handler, token);                                                                             \
    }                                                                                                                  \
    HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override { return member.remove(token); }
