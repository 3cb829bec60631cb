#include "base/windowworkfolder.h"

#include <QCoreApplication>
#include <QDir>

#include <atomic>

namespace {

const QString LockName = QStringLiteral("window.lock");
// Windows of one process (the tests make several) apart as well.
std::atomic<int> windowsMade{0};

// A lock is held as long as its process runs, however long that is.
std::unique_ptr<QLockFile> lockOf(const QString &folder, const QString &name = LockName)
{
    auto lock = std::make_unique<QLockFile>(folder + u'/' + name);
    lock->setStaleLockTime(0);
    return lock;
}

void removeAbandoned(const QString &sharedDir)
{
    const QDir shared(sharedDir);
    for (const QString &name : shared.entryList({QStringLiteral("window-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = shared.filePath(name);
        std::unique_ptr<QLockFile> lock = lockOf(folder);
        // Taken only when nobody holds it, or its holder no longer runs.
        if (lock->tryLock(0)) {
            lock->unlock();
            QDir(folder).removeRecursively();
        }
    }
}

} // namespace

WindowWorkFolder::WindowWorkFolder(const QString &sharedDir)
    : m_path(sharedDir)
{
    removeAbandoned(sharedDir);
    // The first window works in the shared folder itself, where the
    // program has always kept its working files.
    auto shared = lockOf(sharedDir, QStringLiteral(".marlune-window.lock"));
    if (shared->tryLock(0)) {
        m_lock = std::move(shared);
        m_shared = true;
        return;
    }
    const QString own =
        QDir(sharedDir).filePath(QStringLiteral("window-%1-%2").arg(QCoreApplication::applicationPid()).arg(windowsMade++));
    if (!QDir().mkpath(own))
        return;
    auto lock = lockOf(own);
    if (!lock->tryLock(0))
        return;
    m_lock = std::move(lock);
    m_path = own;
}

WindowWorkFolder::~WindowWorkFolder()
{
    if (!m_lock)
        return;
    m_lock->unlock();
    if (!m_shared)
        QDir(m_path).removeRecursively();
}
