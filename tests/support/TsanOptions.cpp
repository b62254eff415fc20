// ThreadSanitizer's settings, built into every test program (and the programs the tests start):
// ctest hands a test only the first entry of an environment list that gtest_discover_tests
// passes on.
//
// Qt and the system libraries are not built with ThreadSanitizer: their own loads and stores are
// never seen. What they do through the C library's calls (locks, memcpy, free ...) would be seen,
// half of a picture whose other half is missing, so the calls made from those libraries, named
// below, are not checked (called_from_lib). That is all that is left out:
//  - the memory those libraries touch and the locks they take inside themselves (Qt's own
//    mutexes and wait conditions order nothing for the checker: where our data crosses threads
//    through Qt's event queue, platform/ThreadHints.h marks the hand-over);
//  - nothing of our own code: every load, store and atomic access compiled into it (the inline
//    parts of Qt and the standard library included), every C library call it makes itself
//    (memcpy, memset, read, free), and the order in which it takes its own locks (possible
//    deadlocks) are checked, with the ordering that mutexes, condition variables, thread start
//    and join, writes and reads on one file descriptor (among them the wake-up of Qt's event
//    loops) and the hand-over hints give.
// (The runtime's blunter ignore_noninstrumented_modules would also leave out our own C library
// calls, our lock-order inversions and whatever runs inside std::call_once; the hand-over probe
// of tests/platform/ThreadHintsTest.cpp has cases of our own races and lock orders that must be
// reported.)

#include "platform/ThreadHints.h"

#ifdef TESSARA_TSAN
extern "C" const char *__tsan_default_options()
{
    return "second_deadlock_stack=1:history_size=4";
}

extern "C" const char *__tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n"
           "called_from_lib:libQt6Widgets.so\n"
           "called_from_lib:libQt6SerialPort.so\n"
           "called_from_lib:libQt6PrintSupport.so\n"
           "called_from_lib:libQt6DBus.so\n"
           "called_from_lib:libqoffscreen.so\n"
           "called_from_lib:libQCustomPlotQt6.so\n"
           "called_from_lib:libglib-2.0.so\n"
           "called_from_lib:libfontconfig.so\n"
           "called_from_lib:libfreetype.so\n"
           "called_from_lib:libharfbuzz.so\n";
}
#endif
