#include "app/runfolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

#include <climits>
#include <cstring>

namespace {

const QString LockName = QStringLiteral("run.lock");
constexpr int CleanedSignals[] = {SIGTERM, SIGHUP, SIGINT};

// What the signal handler needs, set before it is installed.
char runFolder[PATH_MAX];
struct sigaction previous[3];

// Only calls that are safe in a signal handler: the folder holds files
// only, which are unlinked entry by entry before the folder itself.
void removeAndDie(int signal)
{
    const int folder = ::open(runFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        alignas(8) char entries[4096];
        for (int pass = 0; pass < 16; ++pass) {
            ::lseek(folder, 0, SEEK_SET);
            bool removed = false;
            for (ssize_t n; (n = ::getdents64(folder, entries, sizeof entries)) > 0;) {
                for (ssize_t at = 0; at < n;) {
                    const auto *entry = reinterpret_cast<const dirent64 *>(entries + at);
                    const char *name = entry->d_name;
                    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                        removed = ::unlinkat(folder, name, 0) == 0 || removed;
                    at += entry->d_reclen;
                }
            }
            if (!removed)
                break;
        }
        ::close(folder);
        ::rmdir(runFolder);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

std::unique_ptr<QLockFile> lockIn(const QString &folder)
{
    auto lock = std::make_unique<QLockFile>(folder + u'/' + LockName);
    // Held as long as its process runs, however long that is.
    lock->setStaleLockTime(0);
    return lock;
}

// A run killed between making its folder and writing its lock, or while it
// removed another run's folder, leaves one with no lock in it: empty, or
// holding only the guard QLockFile keeps while it removes a stale lock (or
// a lock file made but not yet written). A run about to lock its folder,
// or working in one, changes the folder within milliseconds; one unchanged
// for a minute that holds nothing else has been left behind.
constexpr qint64 LeftUnlockedSeconds = 60;

bool leftUnlocked(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isSymLink() || info.lastModified().secsTo(QDateTime::currentDateTime()) < LeftUnlockedSeconds)
        return false;
    const QDir dir(folder);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const bool guard = entry.fileName() == LockName + QStringLiteral(".rmlock");
        const bool unwrittenLock = entry.fileName() == LockName && entry.size() == 0;
        if (entry.isSymLink() || !entry.isFile() || !(guard || unwrittenLock))
            return false;
    }
    return true;
}

// Removes the folders of earlier runs that were killed outright, and gives
// the name pattern of a new one. A folder with a lock is left while its
// owner runs; one without a lock only once it was left unlocked, as above
// (otherwise it may be another program's, or one just being made).
QString afterRemovingAbandoned()
{
    const QDir temp(QDir::tempPath());
    const QString prefix = QCoreApplication::applicationName() + QStringLiteral("-*");
    for (const QString &name : temp.entryList({prefix}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString folder = temp.filePath(name);
        if (leftUnlocked(folder)) {
            QDir(folder).removeRecursively();
            continue;
        }
        if (!QFile::exists(folder + u'/' + LockName))
            continue;
        std::unique_ptr<QLockFile> lock = lockIn(folder);
        if (lock->tryLock(0)) {
            lock->unlock();
            QDir(folder).removeRecursively();
        }
    }
    return temp.filePath(QCoreApplication::applicationName() + QStringLiteral("-XXXXXX"));
}

// The run's own lock in the form QLockFile reads (its process, program and
// host), by which later runs tell a running owner from one that has gone,
// and held by flock() as QLockFile holds its own, so that none of them
// removes it while the run lasts. Unlike QLockFile it is not flushed to
// the disk: it only has to outlive the run, never a crash of the system,
// and the flush cost a run more than its work. -1 when it cannot be made.
int lockRun(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder + u'/' + LockName);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    const QByteArray owner = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::write(fd, owner.constData(), size_t(owner.size())) != owner.size()) {
        ::unlink(path.constData());
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

RunFolder::RunFolder()
    : m_dir(afterRemovingAbandoned())
{
    if (!m_dir.isValid())
        return;
    const QByteArray path = QFile::encodeName(m_dir.path());
    if (size_t(path.size()) >= sizeof runFolder)
        return;
    // The handlers first: once the lock shows, a signal finds them.
    std::memcpy(runFolder, path.constData(), size_t(path.size()) + 1);
    struct sigaction action = {};
    action.sa_handler = removeAndDie;
    sigfillset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
        ::sigaction(CleanedSignals[i], &action, &previous[i]);
        // A signal ignored by whoever started the run (nohup, a background
        // job) stays ignored.
        if (previous[i].sa_handler == SIG_IGN)
            ::sigaction(CleanedSignals[i], &previous[i], nullptr);
    }
    m_handlersSet = true;
    m_lock = lockRun(m_dir.path());
}

RunFolder::~RunFolder()
{
    if (m_handlersSet)
        for (int i = 0; i < 3; ++i)
            ::sigaction(CleanedSignals[i], &previous[i], nullptr);
    if (m_lock >= 0) {
        ::unlink(QFile::encodeName(m_dir.path() + u'/' + LockName).constData());
        ::close(m_lock);
    }
}

QString RunFolder::errorString() const
{
    return m_dir.isValid() ? QStringLiteral("cannot lock %1").arg(m_dir.path()) : m_dir.errorString();
}
