/*
 * Keeps the copies of box files that uploads replaced, one folder per box and remote path below
 * workDir/backups, each copy a file named by its UTC time stamp. keep creates the folder, picks a
 * stamp later than the newest one there, writes the bytes atomically, reads them back to compare,
 * then deletes everything past KeptVersions. versionsIn, versions, boxes and remotePaths read the
 * same tree back, recognising versions only by names that stampOf accepts. The table of the eight
 * box files and safeBackupFolderName are shared with the rest of the program.
 */
#include "box/boxbackup.h"

#include "base/fileaccess.h"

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

// boxFiles returns this static list itself, so the pointers that findBoxFile hands out stay valid
// while the program runs; lookups are exact and case-sensitive.
const QList<BoxFile> Files = {
    {"logo-lcd", Logos, 10062, 10061},
    {"logo-fb", Logos, 10088, 10087},
    {"services.xml", Neutrino, 10093, 10092},
    {"bouquets.xml", Neutrino, 10095, 10094},
    {"services", Enigma, 10099, 10098},
    {"bouquets", Enigma, 10101, 10100},
    {"lcars.dvb", Lcars, 10105, 10104},
    {"transponders.dvb2", Lcars, 10107, 10106},
};

// Every field is zero-padded to a fixed width, so comparing two stamps as text gives their order
// in time.
const QString StampFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

// "20261216-214800-123", and "-2", "-3", ... after it when the clock gave a
// time that is not later than the newest version.
const QRegularExpression &stampPattern()
{
    // Any other file name in a folder is not treated as a version and is never pruned.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{8}-\\d{6}-\\d{3})(?:-(\\d{1,6}))?$"));
    return pattern;
}

struct Stamp
{
    QString base;
    int counter = 0;
    bool operator<(const Stamp &other) const
    {
        // "20261216-214800-123-2" sorts after "20261216-214800-123" and before
        // "20261216-214800-124".
        return base != other.base ? base < other.base : counter < other.counter;
    }
};

std::optional<Stamp> stampOf(const QString &name)
{
    const QRegularExpressionMatch m = stampPattern().match(name);
    if (!m.hasMatch())
        return std::nullopt;
    // A missing suffix reads as counter 0, and nameOf writes counter 0 without one, so names
    // survive the round trip.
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

QString safeBackupFolderName(const QString &name)
{
    QString safe = name;
    // "a/b" becomes "a_b"; "", "." and ".." all become "_".
    safe.replace(u'/', u'_');
    safe.remove(QChar(0));
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QStringLiteral("_");
    return safe;
}

BoxBackups::BoxBackups(const QString &workDir)
    : m_folder(workDir + QStringLiteral("/backups"))
{
}

QString BoxBackups::folderOf(const QString &box, const QString &remotePath) const
{
    QString folder = m_folder + u'/' + safeBackupFolderName(box);
    // Empty parts are skipped, so "/var/tuxbox", "var/tuxbox/" and "var//tuxbox" share one folder,
    // and an empty path gives the box's own folder.
    for (const QString &part : remotePath.split(u'/', Qt::SkipEmptyParts))
        folder += u'/' + safeBackupFolderName(part);
    return folder;
}

QList<BackupVersion> BoxBackups::versionsIn(const QString &folder)
{
    std::vector<std::pair<Stamp, QFileInfo>> found;
    // A folder that does not exist yields no entries and so no versions.
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (const std::optional<Stamp> stamp = stampOf(info.fileName()))
            found.emplace_back(*stamp, info);
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return b.first < a.first; });
    QList<BackupVersion> versions;
    for (const auto &[stamp, info] : found) {
        // Only the base is parsed, so versions that differ only by counter report the same time.
        QDateTime taken = QDateTime::fromString(stamp.base, StampFormat);
        taken.setTimeSpec(Qt::UTC);
        versions.append({info.filePath(), taken, info.size()});
    }
    return versions;
}

QList<BackupVersion> BoxBackups::versions(const QString &box, const QString &remotePath) const
{
    return versionsIn(folderOf(box, remotePath));
}

bool BoxBackups::keep(const QString &box, const QString &remotePath, const QByteArray &bytes, QString *error,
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
    // On failure error is filled in by writeFileAtomic, and no older version has been touched.
    if (!writeFileAtomic(path, bytes, error))
        return false;
    // What lies on the disk must be what the box sent.
    const std::optional<QByteArray> check = readFileHead(path, bytes.size() + 1, error);
    if (!check || *check != bytes) {
        if (check)
            *error = QStringLiteral("the file written holds %1 bytes instead of %2")
                         .arg(check->size())
                         .arg(bytes.size());
        // The failed copy is removed and pruning is skipped, so the earlier versions all stay.
        QFile::remove(path);
        return false;
    }
    if (written)
        *written = path;

    const QList<BackupVersion> all = versionsIn(folder);
    // Indices from KeptVersions on are the oldest; with 21 versions only the last one goes, and
    // failed removals are ignored.
    for (qsizetype i = KeptVersions; i < all.size(); ++i)
        QFile::remove(all.at(i).path);
    return true;
}

QStringList BoxBackups::boxes() const
{
    // Lists every box folder, including one with no versions left in it.
    return QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList BoxBackups::remotePaths(const QString &box) const
{
    // Every folder below the box's that holds versions is a remote file.
    QStringList paths;
    const QString top = m_folder + u'/' + safeBackupFolderName(box);
    // remote is built from the raw folder names, starting empty, so every path found begins with
    // "/".
    std::function<void(const QString &, const QString &)> walk = [&](const QString &folder, const QString &remote) {
        const QDir dir(folder);
        if (!versionsIn(folder).isEmpty())
            paths << remote;
        for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            walk(dir.filePath(sub), remote + u'/' + sub);
    };
    walk(top, QString());
    // Drops the empty entry that versions lying directly in the box's top folder would add.
    paths.removeAll(QString());
    return paths;
}
