#pragma once
// The main thread's event processing: the main loop, pending-event passes and waits that go on
// processing events (so queue callbacks and dialogs keep working while the program waits).

#include <atomic>
#include <functional>

namespace platform {

// Processes every pending event of the calling thread once.
void PLATFORM_ProcessSystemEvents();
// Runs the calling thread's event loop until `exitFlag` is nonzero. Whoever sets the flag calls
// PLATFORM_WakeMainLoop so the loop sees it without polling.
void PLATFORM_RunMainLoop(const std::atomic<int> &exitFlag);
void PLATFORM_WakeMainLoop();
// Processes events for `seconds` without busy waiting.
void PLATFORM_DelayProcessingEvents(double seconds);
// Repeats { process events for up to stepMs } while `keepWaiting()` is true, at most `passes`
// times; the first pass always runs. Returns the number of passes made.
int PLATFORM_WaitWhile(const std::function<bool()> &keepWaiting, int passes, int stepMs);
// Main thread: whether it is at rest in its own event loop, with nothing started that may come
// back to what it held: no modal dialog, popup or progress window open, no nested event loop
// (a wait that processes events) running.
bool PLATFORM_MainThreadAtRest();

} // namespace platform
