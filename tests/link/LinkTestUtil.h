#pragma once
// Small helpers shared by the link tests.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace linktest {

// Processes the main thread's events until `done` holds or `ms` have passed; returns done().
inline bool ProcessUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Processes whatever is pending now, including callbacks posted from other threads.
inline void ProcessPending()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace linktest
