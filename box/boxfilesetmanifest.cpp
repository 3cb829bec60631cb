/*
 * Writes a set's manifest to JSON and reads it back from the set folder. The JSON is an object
 * with the box, the time taken in UTC ISO form with milliseconds, and a files array of name,
 * remote path and state, plus size and hex SHA-256 for saved entries. Writing is atomic. Reading
 * is capped at ManifestMaxBytes and lenient about fields, so a malformed entry becomes a Failed
 * one instead of rejecting the whole list.
 */
#include "box/boxfilesetmanifest.h"

#include "base/fileaccess.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Far more than eight entries need; a larger file is not a set's list.
constexpr qint64 ManifestMaxBytes = 256 * 1024;

const char *stateName(BoxSetEntry::State state)
{
    switch (state) {
    case BoxSetEntry::State::Saved: return "saved";
    case BoxSetEntry::State::Missing: return "missing";
    case BoxSetEntry::State::Failed: return "failed";
    }
    // This fallback covers a value outside the enum. Reading maps any unknown state name to Failed
    // as well, so both directions agree.
    return "failed";
}

} // namespace

QByteArray sha256Hex(const QByteArray &bytes)
{
    // Lowercase hex, 64 characters, in the form stored in the manifest and compared by
    // boxSetProblems.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool writeBoxSetManifest(const QString &set, const BoxSetManifest &manifest, QString *error)
{
    QJsonArray files;
    for (const BoxSetEntry &entry : manifest.entries) {
        QJsonObject file{{QStringLiteral("name"), entry.name},
                         {QStringLiteral("remote"), entry.remote},
                         {QStringLiteral("state"), QLatin1String(stateName(entry.state))}};
        // Size and hash are stored only for saved entries. When read back without them, the size
        // becomes -1 and the hash empty.
        if (entry.state == BoxSetEntry::State::Saved) {
            file.insert(QStringLiteral("size"), entry.size);
            file.insert(QStringLiteral("sha256"), QString::fromLatin1(entry.sha256));
        }
        files.append(file);
    }
    const QJsonObject top{{QStringLiteral("box"), manifest.box},
                          {QStringLiteral("taken"), manifest.taken.toUTC().toString(Qt::ISODateWithMs)},
                          {QStringLiteral("files"), files}};
    return writeFileAtomic(set + u'/' + BoxSetManifestName, QJsonDocument(top).toJson(), error);
}

std::optional<BoxSetManifest> readBoxSetManifest(const QString &set, QString *error)
{
    QString reason;
    const std::optional<QByteArray> bytes = readFileHead(set + u'/' + BoxSetManifestName, ManifestMaxBytes, &reason);
    if (!bytes) {
        if (error)
            *error = reason;
        return std::nullopt;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parse);
    // Valid JSON of another shape gets its own reason, because the parser reported no error for
    // it.
    if (!document.isObject() || !document.object().value(QStringLiteral("files")).isArray()) {
        if (error)
            *error = parse.error != QJsonParseError::NoError ? parse.errorString()
                                                             : QStringLiteral("not a list of box files");
        return std::nullopt;
    }
    const QJsonObject top = document.object();
    BoxSetManifest manifest;
    manifest.box = top.value(QStringLiteral("box")).toString();
    // An unparsable time gives an invalid QDateTime instead of rejecting the list.
    manifest.taken = QDateTime::fromString(top.value(QStringLiteral("taken")).toString(), Qt::ISODateWithMs);
    for (const QJsonValue &value : top.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        BoxSetEntry entry;
        entry.name = file.value(QStringLiteral("name")).toString();
        entry.remote = file.value(QStringLiteral("remote")).toString();
        const QString state = file.value(QStringLiteral("state")).toString();
        entry.state = state == QLatin1String("saved")     ? BoxSetEntry::State::Saved
                      : state == QLatin1String("missing") ? BoxSetEntry::State::Missing
                                                          : BoxSetEntry::State::Failed;
        // JSON numbers are doubles. A missing size reads as -1, which matches no file's size.
        entry.size = qint64(file.value(QStringLiteral("size")).toDouble(-1));
        entry.sha256 = file.value(QStringLiteral("sha256")).toString().toLatin1();
        manifest.entries.append(entry);
    }
    return manifest;
}
