#include "base/programplaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// Nobody else gets to list or read what Marlune keeps for its user.
QString makePrivateFolder(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

ProgramPlaces::ProgramPlaces(QString programDir)
    : m_programDir(std::move(programDir))
{
    const QFileInfo folder(m_programDir);
    m_besideProgram = folder.isDir() && folder.isWritable()
        && !QFileInfo::exists(m_programDir + u'/' + installMarker());
}

QString ProgramPlaces::configDir() const
{
    if (m_besideProgram)
        return m_programDir;
    // The file may hold the scrambled password when no credential store
    // answers (docs/password-store.md).
    return makePrivateFolder(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString ProgramPlaces::configDirAsItIs() const
{
    return m_besideProgram ? m_programDir : QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString ProgramPlaces::workDir() const
{
    if (m_besideProgram)
        return m_programDir;
    return makePrivateFolder(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}
