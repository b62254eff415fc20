#pragma once
// Ordering hints for ThreadSanitizer. It sees std::mutex, std::atomic and thread creation, but
// not Qt's own synchronisation, since the system's Qt is not built with it: an event posted to
// another thread's loop, or QThread::wait() (Qt's threads are detached and joined through Qt's
// own wait condition). Where our data crosses threads that way, the sender marks the point
// before the hand-over and the receiver the point after it, with the same key, so the ordering
// Qt already guarantees is known to the checker. Outside a ThreadSanitizer build these are empty.
//
// A key stands for one hand-over and nothing else: a receiver that marks a key takes over
// everything ever marked with it, so a key shared by several hand-overs (a thread, a queue)
// would order the receiver after hand-overs it has not taken yet, and hide their races.

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define TESSARA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSARA_TSAN 1
#endif
#endif

#ifdef TESSARA_TSAN
#include <algorithm>
#include <vector>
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

#ifdef TESSARA_TSAN
namespace detail {
// The marks this thread copied from and still holds (see HandOverMark). Kept per thread, so that
// telling them apart reads nothing another thread wrote.
inline std::vector<const void *> &passedOnMarks()
{
    static thread_local std::vector<const void *> marks;
    return marks;
}
} // namespace detail
#endif

// The hand-over of one queued call, keyed by the mark's own address. Qt moves a queued call a few
// times on the sending thread before it keeps it; each copy of the mark is made on the sender and
// marks the hand-over under its own address, so the copy Qt keeps (made last, once the call's
// other members are in place beside it) covers everything the sender did up to then. Only that
// copy marks the receipt: when the call runs (taken()), and when it is destroyed. A call that
// never runs (its thread's loop ended first, or its context was deleted) is destroyed on the
// thread that drops it; one that ran, on whichever thread lets go of it last, which can be the
// sender (Qt holds the call there until the post returns), so the end of the run is handed on
// too (ran()). The copies the kept one was made from were passed on: they stay on the sender and
// mark nothing when they go. (Were they to mark their receipt, a later thread whose stack reuses
// their addresses would be taken as ordered after this one.)
class HandOverMark {
public:
    HandOverMark() noexcept { PLATFORM_HandingOver(this); }
    HandOverMark([[maybe_unused]] const HandOverMark &from) noexcept
    {
#ifdef TESSARA_TSAN
        auto &passedOn = detail::passedOnMarks();
        if (std::find(passedOn.begin(), passedOn.end(), &from) == passedOn.end()) passedOn.push_back(&from);
#endif
        PLATFORM_HandingOver(this);
    }
    HandOverMark &operator=(const HandOverMark &) = delete;
    ~HandOverMark()
    {
#ifdef TESSARA_TSAN
        auto &passedOn = detail::passedOnMarks();
        if (auto it = std::find(passedOn.begin(), passedOn.end(), this); it != passedOn.end())
            passedOn.erase(it);
        else
            PLATFORM_HandedOver(this);
#endif
    }

    // The call runs, on the receiving thread.
    void taken() const noexcept { PLATFORM_HandedOver(this); }
    // The run is over; whichever thread destroys the call comes after it.
    void ran() const noexcept { PLATFORM_HandingOver(this); }
};

// A call with its hand-over: the mark is declared after the call, so it is made after the call's
// captures in every copy and destroyed before them, whatever order the captures themselves have.
template <typename F> class HandedOverCall {
public:
    explicit HandedOverCall(F call) : m_call(std::move(call)) {}
    void operator()()
    {
        m_mark.taken();
        m_call();
        m_mark.ran();
    }

private:
    F m_call;
    HandOverMark m_mark;
};

// Queues `call` to run once on the thread of `context`, in its event loop. Everything this thread
// did before is known to happen before the call runs, or before its captures are destroyed when
// it never runs. False when Qt refuses the call.
template <typename F> bool PLATFORM_QueueCall(QObject *context, F &&call)
{
    return QMetaObject::invokeMethod(context, HandedOverCall<std::decay_t<F>>(std::forward<F>(call)),
                                     Qt::QueuedConnection);
}

// The end of `thread`, for whoever waits for it: Qt joins its threads through its own wait
// condition. Call before thread->start(); once thread->wait() has returned true,
// PLATFORM_HandedOver(thread) orders the waiter after everything the thread did. The key stands
// for the thread's ends, and every end it holds then has been waited for.
inline void PLATFORM_HandOverAtEnd(QThread *thread)
{
    // A direct call from `finished`, so it runs in the ending thread, once its loop has returned.
    QObject::connect(thread, &QThread::finished, [thread] { PLATFORM_HandingOver(thread); });
}

// A thread that runs `body`, like QThread::create. Qt runs that one's callable inside
// std::call_once, that is inside an intercepted pthread_once call, and ThreadSanitizer (with the
// settings of tests/support/TsanOptions.cpp) checks nothing a thread does in there: here the body
// is the thread's run() itself. The end of the body is handed over under the thread, as
// PLATFORM_HandOverAtEnd does: PLATFORM_HandedOver(thread) once thread->wait() has returned true.
inline std::unique_ptr<QThread> PLATFORM_CreateThread(std::function<void()> body)
{
    class BodyThread final : public QThread {
    public:
        explicit BodyThread(std::function<void()> b) : m_body(std::move(b)) {}

    protected:
        void run() override
        {
            m_body();
            PLATFORM_HandingOver(this);
        }

    private:
        std::function<void()> m_body;
    };
    return std::make_unique<BodyThread>(std::move(body));
}

} // namespace platform
