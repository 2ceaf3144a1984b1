#pragma once

// Where C code (GLib, GTK, WebKit, pthreads) calls into ours, an escaping
// exception would unwind through frames that cannot pass it on and end in
// std::terminate. These helpers stop it at the boundary and hand back what
// it said, so that each boundary can take the error path that fits it.

#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace tallygrove {

// What the exception in flight says; call only from inside a catch block.
inline std::string describe_current_exception() noexcept
{
    try {
        throw;
    } catch (std::exception const& error) {
        try {
            return std::string("exception: ") + error.what();
        } catch (...) {
            // Even the copy of the text can fail when memory is gone.
        }
    } catch (...) {
    }
    try {
        return "unknown exception";
    } catch (...) {
        return {};
    }
}

// Runs `body`; when it throws, gives back the exception's description
// instead. Nothing escapes.
template<typename Body>
std::optional<std::string> run_guarded(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
        return std::nullopt;
    } catch (...) {
        return describe_current_exception();
    }
}

}
