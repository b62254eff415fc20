#pragma once
// Ordering hints for ThreadSanitizer. It sees std::mutex, std::atomic and thread creation, but
// not Qt's own synchronisation, since the system's Qt is not built with it: an event posted to
// another thread's loop, or QThread::wait() (Qt's threads are detached and joined through Qt's
// own wait condition). Where our data crosses threads that way, the sender marks the point
// before the hand-over and the receiver the point after it, with the same key, so the ordering
// Qt already guarantees is known to the checker. Outside a ThreadSanitizer build these are empty.

#include <QThread>

#if defined(__SANITIZE_THREAD__)
#define TESSARA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSARA_TSAN 1
#endif
#endif

#ifdef TESSARA_TSAN
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace platform {

// Everything this thread did so far happens before whatever follows a PLATFORM_HandedOver with
// the same key on another thread.
inline void PLATFORM_HandingOver([[maybe_unused]] const void *key)
{
#ifdef TESSARA_TSAN
    __tsan_release(const_cast<void *>(key));
#endif
}

inline void PLATFORM_HandedOver([[maybe_unused]] const void *key)
{
#ifdef TESSARA_TSAN
    __tsan_acquire(const_cast<void *>(key));
#endif
}

// A capture for a call queued to another thread: each copy marks the hand-over, so the last
// copy, made inside the queued call once Qt has built it, covers everything written before.
struct HandOverMark {
    const void *key;
    explicit HandOverMark(const void *k) : key(k) { PLATFORM_HandingOver(key); }
    HandOverMark(const HandOverMark &o) : key(o.key) { PLATFORM_HandingOver(key); }
    HandOverMark &operator=(const HandOverMark &o)
    {
        key = o.key;
        PLATFORM_HandingOver(key);
        return *this;
    }
    // A queued call that never runs (its thread's loop ends first) is destroyed on the receiving
    // thread: the mark, captured last and so destroyed first, covers the rest of its captures.
    // Its key is the receiving thread, taken from the thread itself: reading the member here
    // would come before the hand-over is known.
    ~HandOverMark()
    {
#ifdef TESSARA_TSAN
        PLATFORM_HandedOver(QThread::currentThread());
#endif
    }
};

} // namespace platform
