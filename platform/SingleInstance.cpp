#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace platform {

SingleInstance::SingleInstance() = default;
SingleInstance::~SingleInstance() = default;

InstanceCheck SingleInstance::acquire(const std::string &lockPath)
{
    QString path = QString::fromLocal8Bit(lockPath.c_str());
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return InstanceCheck::CheckFailed;
    m_lock = std::make_unique<QLockFile>(path);
    // A lock whose owner is no longer running is taken over (QLockFile checks the process).
    if (m_lock->tryLock(0)) return InstanceCheck::First;
    InstanceCheck r = m_lock->error() == QLockFile::LockFailedError ? InstanceCheck::AlreadyRunning
                                                                    : InstanceCheck::CheckFailed;
    m_lock.reset();
    return r;
}

} // namespace platform
