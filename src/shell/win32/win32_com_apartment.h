#pragma once

// The loop thread's COM apartment. The view's runtime and the shell's own
// COM callers (the file dialogs, the shell's item lists) need the thread that
// runs the window loop to be a single-threaded apartment; the runtime refuses
// to make an environment on a thread that has none or that joined the
// multithreaded one. One owner for the thread's whole run, made before any
// window and ended after the last.

#include "base/result.h"

#include <windows.h>

namespace tallygrove::shell {

class ComApartment {
public:
    // Joins the calling thread to a single-threaded apartment.
    static Result<ComApartment> enter();

    ComApartment(ComApartment&& other) noexcept;
    ComApartment& operator=(ComApartment&&) = delete;
    ComApartment(ComApartment const&) = delete;
    ComApartment& operator=(ComApartment const&) = delete;
    ~ComApartment();

private:
    ComApartment() = default;
    bool m_entered { false };
};

}
