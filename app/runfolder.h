#pragma once

#include <QLockFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The working folder of one command-line run, "Marlune-XXXXXX" in the
// system's temporary folder, that does not outlive the run: removed at the
// end and on SIGTERM, SIGHUP or SIGINT; a run killed outright leaves it
// behind, and the next run removes it. A lock file in the folder tells a
// running owner (left alone) from one that has gone; a folder left before
// its lock was written is removed once it has been unchanged for a minute.
class RunFolder
{
public:
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    bool isValid() const { return m_dir.isValid() && m_lock; }
    QString path() const { return m_dir.path(); }
    QString errorString() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QLockFile> m_lock;
    bool m_handlersSet = false;
};
