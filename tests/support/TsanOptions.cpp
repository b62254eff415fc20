// ThreadSanitizer's settings, built into every test program (and the programs the tests start):
// ctest hands a test only the first entry of an environment list that gtest_discover_tests
// passes on. Nothing is suppressed.
//
// ignore_noninstrumented_modules keeps out the reports from inside Qt and the system libraries,
// which are not built with ThreadSanitizer (their own loads and stores are never seen anyway). It
// costs more than that: on Linux the runtime cannot tell which code was built with it, so it
// treats every call to the C library functions it intercepts alike, from our code too. Left out:
//  - the memory those calls touch: a race through a memcpy, memset or read() that is really
//    called (rather than inlined by the compiler, as small copies are) goes unreported;
//  - frees: releasing a block is not taken as a write to it, so a use on one thread racing with
//    the free on another goes unreported;
//  - every report raised inside an intercepted call: lock-order inversions (possible deadlocks)
//    between our own std::mutex locks, unlocking a mutex that is not locked, destroying a locked
//    one;
//  - everything that runs inside an intercepted call that calls back: the function given to
//    std::call_once (it runs inside pthread_once), and so the whole body of a thread made with
//    QThread::create, which Qt runs that way. Our threads are made with PLATFORM_CreateThread
//    (platform/ThreadHints.h) instead.
// Still checked: every load, store and atomic access compiled into our code (the inline parts of
// Qt and the standard library included) against every other, with the ordering that mutexes,
// condition variables, thread start and join, writes and reads on one file descriptor (among them
// the wake-up of Qt's event loops) and the hand-over hints of platform/ThreadHints.h give.

#include "platform/ThreadHints.h"

#ifdef TESSARA_TSAN
extern "C" const char *__tsan_default_options()
{
    return "ignore_noninstrumented_modules=1:second_deadlock_stack=1:history_size=4";
}
#endif
