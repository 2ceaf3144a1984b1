#pragma once

// RAII owners for GLib allocations, so that no ordinary code path unrefs or
// frees by hand.

#include <glib-object.h>
#include <memory>

namespace tallygrove::shell {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

template<typename T>
using GObjectHandle = std::unique_ptr<T, GObjectUnref>;
using GErrorHandle = std::unique_ptr<GError, GErrorFree>;
using GCharHandle = std::unique_ptr<gchar, GFree>;

// Takes a new reference to an object owned elsewhere (a floating or borrowed one).
template<typename T>
GObjectHandle<T> retain(T* object)
{
    return GObjectHandle<T>(static_cast<T*>(g_object_ref_sink(object)));
}

// Adopts a reference that a GLib call handed to us.
template<typename T>
GObjectHandle<T> adopt(T* object)
{
    return GObjectHandle<T>(object);
}

}
