#pragma once

// Hand-offs through GLib's main loop are invisible to ThreadSanitizer: GLib
// is not instrumented, so its locks order nothing in TSan's eyes. Where we
// pass memory to the loop thread through a GLib source, we tell TSan about
// the release on the posting side and the acquire on the dispatching side.
// Without TSan these compile to nothing.

#if defined(__SANITIZE_THREAD__)
#    define TALLYGROVE_TSAN 1
#elif defined(__has_feature)
#    if __has_feature(thread_sanitizer)
#        define TALLYGROVE_TSAN 1
#    endif
#endif

#ifdef TALLYGROVE_TSAN
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace tallygrove {

inline void announce_handoff([[maybe_unused]] void* address)
{
#ifdef TALLYGROVE_TSAN
    __tsan_release(address);
#endif
}

inline void accept_handoff([[maybe_unused]] void* address)
{
#ifdef TALLYGROVE_TSAN
    __tsan_acquire(address);
#endif
}

}
