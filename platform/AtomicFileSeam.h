#pragma once
// For tests only: the calls AtomicFile makes where a test must count them or make them fail,
// and how long a new file waits for earlier files to be let go. The defaults are the system's
// calls and two seconds; a test that changes them puts them back before it ends.

#include <atomic>
#include <chrono>

#include <sys/types.h>

namespace platform::atomicfile_seam {

struct Calls {
    std::atomic<int (*)(int fd)> fsync;
    std::atomic<int (*)(int fd, mode_t mode)> fchmod;
    // Closes an earlier, replaced file on its release thread.
    std::atomic<int (*)(int fd)> releaseClose;
    std::atomic<std::chrono::milliseconds> releaseWait;
};

Calls &calls();

// Puts back the system's calls and the default wait.
void reset();

// Releases of earlier files begun and not yet ended.
int pendingReleases();

} // namespace platform::atomicfile_seam
