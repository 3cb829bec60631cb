#pragma once

#include <QString>
#include <QTemporaryDir>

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

    bool isValid() const { return m_dir.isValid() && m_lock >= 0; }
    QString path() const { return m_dir.path(); }
    QString errorString() const;

private:
    QTemporaryDir m_dir;
    int m_lock = -1; // the open lock file, locked as long as the run lasts
    bool m_handlersSet = false;
};
