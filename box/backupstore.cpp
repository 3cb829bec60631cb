#include "box/backupstore.h"

#include "base/fileaccess.h"
#include "box/boxfilesetmanifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

constexpr ConnectionField Logos = ConnectionField::Path;
constexpr ConnectionField Neutrino = ConnectionField::PathSettings1;
constexpr ConnectionField Enigma = ConnectionField::PathSettings2;
constexpr ConnectionField Lcars = ConnectionField::PathSettings3;

// The LCD logo has 7,680 bytes; a boot logo is one picture, rarely past a
// few hundred kilobytes; the largest channel lists of the three systems
// hold a few megabytes.
constexpr qint64 LcdMaxBytes = 16 * 1024;
constexpr qint64 FbMaxBytes = 8 * 1024 * 1024;
constexpr qint64 ListMaxBytes = 64 * 1024 * 1024;

const QList<BoxFile> Files = {
    {"logo-lcd", Logos, 10062, 10061, 10108, true, LcdMaxBytes, "ftp-logo-lcd", 0, 0, nullptr, nullptr},
    {"logo-fb", Logos, 10088, 10087, 10085, true, FbMaxBytes, "ftp-logo-fb", 0, 0, nullptr, nullptr},
    {"services.xml", Neutrino, 10093, 10092, 10090, false, ListMaxBytes, "ftp-services-xml", 10026, 10028, "Services (XML)", "*.xml"},
    {"bouquets.xml", Neutrino, 10095, 10094, 10091, false, ListMaxBytes, "ftp-bouquets-xml", 10027, 10029, "Bouquets (XML)", "*.xml"},
    {"services", Enigma, 10099, 10098, 10096, false, ListMaxBytes, "ftp-services", 10030, 10032, "Services", "*.*"},
    {"bouquets", Enigma, 10101, 10100, 10097, false, ListMaxBytes, "ftp-bouquets", 10031, 10033, "Bouquets", "*.*"},
    {"lcars.dvb", Lcars, 10105, 10104, 10102, false, ListMaxBytes, "ftp-lcars", 10034, 10036, "Lcars (DVB)", "*.dvb"},
    {"transponders.dvb2", Lcars, 10107, 10106, 10103, false, ListMaxBytes, "ftp-transponders", 10035, 10037, "Transponders (DVB2)",
     "*.dvb2"},
};

const QString StampFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

// "20261216-214800-123", and "-2", "-3", ... after it when the clock gave a
// time that is not later than the newest version.
const QRegularExpression &stampPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{8}-\\d{6}-\\d{3})(?:-(\\d{1,6}))?$"));
    return pattern;
}

struct Stamp
{
    QString base;
    int counter = 0;
    bool operator<(const Stamp &other) const
    {
        return base != other.base ? base < other.base : counter < other.counter;
    }
};

std::optional<Stamp> stampOf(const QString &name)
{
    const QRegularExpressionMatch m = stampPattern().match(name);
    if (!m.hasMatch())
        return std::nullopt;
    return Stamp{m.captured(1), m.captured(2).isEmpty() ? 0 : m.captured(2).toInt()};
}

QString nameOf(const Stamp &stamp)
{
    return stamp.counter == 0 ? stamp.base : stamp.base + u'-' + QString::number(stamp.counter);
}

} // namespace

const QList<BoxFile> &boxFiles()
{
    return Files;
}

const BoxFile *findBoxFile(const QString &name)
{
    for (const BoxFile &file : Files)
        if (name == QLatin1String(file.name))
            return &file;
    return nullptr;
}

const BoxFile &boxFileOf(const QString &name)
{
    const BoxFile *file = findBoxFile(name);
    Q_ASSERT(file);
    return *file;
}

QString safeBackupFolderName(const QString &name)
{
    QString safe = name;
    safe.replace(u'/', u'_');
    safe.remove(QChar(0));
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QStringLiteral("_");
    return safe;
}

namespace {

// The exact remote path of a version, beside it.
QString remoteRecordOf(const QString &versionPath)
{
    return versionPath + QStringLiteral(".remote");
}

// Far longer than any path a settings field holds.
constexpr qint64 RemoteRecordMaxBytes = 4096;

// Links are never followed here: a link to ".." would make every listing
// endless.
constexpr QDir::Filters FolderEntries = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks;
constexpr QDir::Filters FileEntries = QDir::Files | QDir::NoSymLinks;

} // namespace

BackupStore::BackupStore(const QString &workDir)
    : m_folder(workDir + QStringLiteral("/backups"))
    , m_setsFolder(workDir + QStringLiteral("/box-backups"))
{
}

QString BackupStore::folderOf(const QString &box, const QString &remotePath) const
{
    QString folder = m_folder + u'/' + safeBackupFolderName(box);
    for (const QString &part : remotePath.split(u'/', Qt::SkipEmptyParts))
        folder += u'/' + safeBackupFolderName(part);
    return folder;
}

QList<BackupVersion> BackupStore::versionsIn(const QString &folder)
{
    std::vector<std::pair<Stamp, QFileInfo>> found;
    for (const QFileInfo &info : QDir(folder).entryInfoList(FileEntries)) {
        if (const std::optional<Stamp> stamp = stampOf(info.fileName()))
            found.emplace_back(*stamp, info);
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return b.first < a.first; });
    QList<BackupVersion> versions;
    for (const auto &[stamp, info] : found) {
        QDateTime taken = QDateTime::fromString(stamp.base, StampFormat);
        taken.setTimeSpec(Qt::UTC);
        const std::optional<QByteArray> remote = readFileHead(remoteRecordOf(info.filePath()), RemoteRecordMaxBytes);
        versions.append({info.filePath(), taken, info.size(), remote ? QString::fromUtf8(*remote) : QString(), {}});
    }
    return versions;
}

// The files of the box's whole sets, each under the remote path it came
// from. Only sets that carry their list: one without is not known to be
// whole.
QList<BackupVersion> BackupStore::setVersions(const QString &box) const
{
    QList<BackupVersion> found;
    const QDir sets(m_setsFolder + u'/' + safeBackupFolderName(box));
    for (const QString &name : sets.entryList(FolderEntries, QDir::Name)) {
        const QString set = sets.filePath(name);
        const std::optional<BoxSetManifest> manifest = readBoxSetManifest(set);
        if (!manifest)
            continue;
        for (const BoxSetEntry &entry : manifest->entries) {
            const QFileInfo file(set + u'/' + entry.name);
            if (entry.state == BoxSetEntry::State::Saved && !entry.remote.isEmpty() && file.isFile()
                && !file.isSymLink())
                found.append({file.filePath(), manifest->taken, file.size(), entry.remote, set});
        }
    }
    return found;
}

QList<BackupVersion> BackupStore::versions(const QString &box, const QString &remotePath) const
{
    const QString folder = folderOf(box, remotePath);
    QList<BackupVersion> all = versionsIn(folder);
    for (const BackupVersion &version : setVersions(box))
        if (folderOf(box, version.remotePath) == folder)
            all.append(version);
    std::stable_sort(all.begin(), all.end(),
                     [](const BackupVersion &a, const BackupVersion &b) { return b.taken < a.taken; });
    return all;
}

bool BackupStore::remove(const BackupVersion &version, QString *error)
{
    QFile file(version.path);
    if (!file.remove()) {
        *error = file.errorString();
        return false;
    }
    QFile::remove(remoteRecordOf(version.path));
    return true;
}

bool BackupStore::keep(const QString &box, const QString &remotePath, const QByteArray &bytes, QString *error,
                      QString *written) const
{
    const QString folder = folderOf(box, remotePath);
    // std::filesystem, as QDir::mkpath does not tell why it failed.
    std::error_code made;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), made);
    if (made) {
        *error = QStringLiteral("cannot create the folder %1: %2")
                     .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(made.message()));
        return false;
    }

    // Always later than every version there, so the newest is never the one
    // that the pruning below takes away, whatever the clock did.
    Stamp stamp{QDateTime::currentDateTimeUtc().toString(StampFormat), 0};
    const QList<BackupVersion> before = versionsIn(folder);
    if (!before.isEmpty()) {
        const Stamp newest = *stampOf(QFileInfo(before.first().path).fileName());
        if (!(newest < stamp))
            stamp = Stamp{newest.base, newest.counter + 1};
    }
    const QString path = folder + u'/' + nameOf(stamp);
    // The record first: no version is ever without it, and a restore goes
    // exactly where the file came from.
    if (!writeFileAtomic(remoteRecordOf(path), remotePath.toUtf8(), error))
        return false;
    if (!writeFileAtomic(path, bytes, error)) {
        QFile::remove(remoteRecordOf(path));
        return false;
    }
    // What lies on the disk must be what the box sent.
    const std::optional<QByteArray> check = readFileHead(path, bytes.size() + 1, error);
    if (!check || *check != bytes) {
        if (check)
            *error = QStringLiteral("the file written holds %1 bytes instead of %2")
                         .arg(check->size())
                         .arg(bytes.size());
        QFile::remove(path);
        QFile::remove(remoteRecordOf(path));
        return false;
    }
    if (written)
        *written = path;

    const QList<BackupVersion> all = versionsIn(folder);
    for (qsizetype i = KeptVersions; i < all.size(); ++i) {
        QString ignored;
        remove(all.at(i), &ignored);
    }
    return true;
}

QStringList BackupStore::boxes() const
{
    QStringList boxes = QDir(m_folder).entryList(FolderEntries, QDir::Name);
    for (const QString &box : QDir(m_setsFolder).entryList(FolderEntries, QDir::Name))
        if (!boxes.contains(box) && !setVersions(box).isEmpty())
            boxes << box;
    boxes.sort();
    return boxes;
}

QStringList BackupStore::remotePaths(const QString &box) const
{
    // Every folder below the box's that holds versions is a remote file,
    // named as its newest version was fetched; folders from before that
    // was recorded by the folder's own path.
    QStringList paths;
    QStringList folders;
    const auto add = [&](const QString &remote) {
        const QString folder = folderOf(box, remote);
        if (!folders.contains(folder)) {
            folders << folder;
            paths << remote;
        }
    };
    const QString top = m_folder + u'/' + safeBackupFolderName(box);
    std::function<void(const QString &, const QString &)> walk = [&](const QString &folder, const QString &remote) {
        const QDir dir(folder);
        const QList<BackupVersion> here = versionsIn(folder);
        if (!here.isEmpty() && !remote.isEmpty())
            add(here.first().remotePath.isEmpty() ? remote : here.first().remotePath);
        for (const QString &sub : dir.entryList(FolderEntries, QDir::Name))
            walk(dir.filePath(sub), remote + u'/' + sub);
    };
    walk(top, QString());
    for (const BackupVersion &version : setVersions(box))
        add(version.remotePath);
    return paths;
}
