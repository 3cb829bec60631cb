#pragma once

#include "base/connectionsettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The eight files Marlune writes to the box, with the settings field that
// names each one's folder and the texts of its upload.
struct BoxFile
{
    const char *name;
    ConnectionField directory;
    int successText;
    int failureText;
};

const QList<BoxFile> &boxFiles();
// The box file of that name, or null.
const BoxFile *findBoxFile(const QString &name);

// One kept version of a box file.
struct BackupVersion
{
    QString path;
    QDateTime taken; // UTC, from the file's name
    qint64 size = 0;
};

// Every file an upload replaced on a box, kept as it was:
// <folder>/<box address>/<remote path>/<yyyyMMdd-HHmmss-zzz>, the time in
// UTC. The newest KeptVersions of each file stay; older ones go when a new
// one is added. Nothing else in these folders is touched.
class BoxBackups
{
public:
    static constexpr int KeptVersions = 20;

    // workDir is the program's working-files place (ProgramPlaces), the
    // same for every window.
    explicit BoxBackups(const QString &workDir);

    QString folder() const { return m_folder; }
    // The folder of one box file's versions; a remote path with or without
    // its leading "/" names the same file.
    QString folderOf(const QString &box, const QString &remotePath) const;

    // Writes bytes atomically as the newest version, checks what was
    // written against them, then drops the versions beyond KeptVersions.
    // False with the system's reason when the version could not be kept.
    bool keep(const QString &box, const QString &remotePath, const QByteArray &bytes, QString *error,
              QString *written = nullptr) const;

    // Newest first.
    QList<BackupVersion> versions(const QString &box, const QString &remotePath) const;
    static QList<BackupVersion> versionsIn(const QString &folder);

    // The boxes that have backups, and the remote paths kept for one of
    // them ("/var/tuxbox/boot/logo-fb").
    QStringList boxes() const;
    QStringList remotePaths(const QString &box) const;

private:
    QString m_folder;
};

// A folder name that stays one folder level: "." and ".." and empty names
// are replaced.
QString safeBackupFolderName(const QString &name);
