#pragma once
// One running copy of the program per user: a lock file in the program's data folder.

#include <memory>
#include <string>

class QLockFile;

namespace platform {

enum class InstanceCheck { First, AlreadyRunning, CheckFailed };

class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();
    // Takes the lock `lockPath` (its folder is created when missing).
    InstanceCheck acquire(const std::string &lockPath);

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace platform
