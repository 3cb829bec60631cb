#include "config/programplaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Working files may hold a downloaded channel list or a picture the user
// has not saved yet: nobody else gets to list or read them.
QString privateFolder(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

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
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(path);
    return path;
}

QString ProgramPlaces::workDir() const
{
    if (m_besideProgram)
        return m_programDir;
    return privateFolder(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}
