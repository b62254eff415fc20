#include "platform/EventLoop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace platform {

namespace {
QPointer<QEventLoop> gMainLoop;
}

void PLATFORM_ProcessSystemEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void PLATFORM_RunMainLoop(const std::atomic<int> &exitFlag)
{
    // The loop sleeps until an event comes: whoever sets the flag wakes it.
    while (!exitFlag.load()) {
        QEventLoop loop;
        gMainLoop = &loop;
        loop.exec();
        gMainLoop = nullptr;
    }
}

void PLATFORM_WakeMainLoop()
{
    if (gMainLoop) gMainLoop->quit();
}

void PLATFORM_DelayProcessingEvents(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000.0), &loop, &QEventLoop::quit);
    loop.exec();
}

int PLATFORM_WaitWhile(const std::function<bool()> &keepWaiting, int passes, int stepMs)
{
    int n = 0;
    do {
        PLATFORM_DelayProcessingEvents(stepMs / 1000.0);
        ++n;
    } while (n < passes && keepWaiting());
    return n;
}

bool PLATFORM_MainThreadAtRest()
{
    // The main loop is one level; every dialog's exec() and every wait that processes events is
    // another.
    if (QThread::currentThread()->loopLevel() > 1) return false;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) &&
        (QApplication::activeModalWidget() || QApplication::activePopupWidget()))
        return false;
    return true;
}

} // namespace platform
