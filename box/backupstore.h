#pragma once

#include "base/connectionsettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The eight files Marlune moves to and from the box: the one list that
// the logo and channel-list transfers, the backups, the whole-box sets and
// the command line read. Each has the settings field that names its folder,
// the texts of its upload and download, and the most a box's copy of it
// can hold (a box that sends more is not written down whole).
struct BoxFile
{
    const char *name;
    ConnectionField directory;
    int successText;          // the upload arrived
    int failureText;          // the upload failed
    int downloadFailureText;  // the download failed
    bool logo;                // logo-lcd and logo-fb; the others are channel lists
    qint64 maxBytes;
    const char *workingName;  // in the working files while a download waits for its target
    // Channel lists only: the captions of their download and upload buttons
    // and their file dialogs' filter.
    int downloadCaption;
    int uploadCaption;
    const char *filterDescription;
    const char *filterPattern;
};

const QList<BoxFile> &boxFiles();
// The box file of that name, or null.
const BoxFile *findBoxFile(const QString &name);
// The box file of a name the table holds.
const BoxFile &boxFileOf(const QString &name);

// One kept version of a box file.
struct BackupVersion
{
    QString path;
    QDateTime taken; // UTC, from the file's name
    qint64 size = 0;
    // Where on the box it came from, exactly as the settings gave it ("..",
    // relative folders and all); empty for versions kept before this was
    // recorded.
    QString remotePath;
    // The whole-box set it belongs to; empty for a version an upload kept.
    QString set;
};

// Every file an upload replaced on a box, kept as it was:
// <folder>/<box address>/<remote path>/<yyyyMMdd-HHmmss-zzz>, the time in
// UTC, with the exact remote path beside it in <stamp>.remote. The newest
// KeptVersions of each file stay; older ones go when a new one is added.
// Nothing else in these folders is touched, and no link in them is
// followed. The whole-box sets of the same place (box-backups/<box>/<set>)
// are listed with them.
class BackupStore
{
public:
    static constexpr int KeptVersions = 20;

    // workDir is the program's working-files place (ProgramPlaces), the
    // same for every window.
    explicit BackupStore(const QString &workDir);

    QString folder() const { return m_folder; }
    // Where the whole-box sets of each box are made.
    QString setsFolder() const { return m_setsFolder; }
    // The folder of one box file's versions; a remote path with or without
    // its leading "/" names the same file.
    QString folderOf(const QString &box, const QString &remotePath) const;

    // Writes bytes atomically as the newest version, checks what was
    // written against them, then drops the versions beyond KeptVersions.
    // False with the system's reason when the version could not be kept.
    bool keep(const QString &box, const QString &remotePath, const QByteArray &bytes, QString *error,
              QString *written = nullptr) const;

    // Newest first, the files of whole-box sets among them.
    QList<BackupVersion> versions(const QString &box, const QString &remotePath) const;
    // The versions an upload kept in one folder, newest first.
    static QList<BackupVersion> versionsIn(const QString &folder);
    // Removes a version an upload kept, with its record of the remote path.
    static bool remove(const BackupVersion &version, QString *error);

    // The boxes that have backups or sets, and the remote paths kept for
    // one of them ("/var/tuxbox/boot/logo-fb"), each as it was fetched.
    QStringList boxes() const;
    QStringList remotePaths(const QString &box) const;

private:
    QList<BackupVersion> setVersions(const QString &box) const;

    QString m_folder;
    QString m_setsFolder;
};

// A folder name that stays one folder level: "." and ".." and empty names
// are replaced.
QString safeBackupFolderName(const QString &name);
