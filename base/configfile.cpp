#include "base/configfile.h"

#include "base/configplaces.h"
#include "base/keychainpasswordstore.h"
#include "base/passwordscramble.h"
#include "base/statefile.h"
#include "base/fileaccess.h"
#include "base/connectionsettings.h"
#include "base/languages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Keys of lines 2 to 14; line 1 is the header.
constexpr int kLines = 14;
const char *const kKeys[kLines + 1] = {
    nullptr, nullptr, "IP=", "UserID=", "PW=", "Path=", "PathSettings1=", "PathSettings2=",
    "PathSettings3=", "Datei1=", "Datei2=", "Datei3=", "Datei4=", "Sprache=", "Debug=",
};
constexpr int kFirstRecentLine = 9;
constexpr int kLanguageLine = 13;
constexpr int kDebugLine = 14;
constexpr qint64 kMaxFileSize = 64 * 1024;

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; the five codes it
// leaves undefined map to themselves, as Windows does.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        text[i] = QChar(b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

// Each line on its own, so one line from a Windows editor does not spoil
// the others.
QString decodeLine(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? fromWindows1252(bytes) : text;
}

// A file path as the system names it: bytes that are not UTF-8 are kept
// one for one (as U+DC80 to U+DCFF) so the path is written back unchanged.
QString decodePath(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QString escaped;
    escaped.reserve(bytes.size());
    for (const char c : bytes)
        escaped += uchar(c) < 0x80 ? QChar(c) : QChar(char16_t(0xDC00 + uchar(c)));
    return escaped;
}

QByteArray encodePath(const QString &path)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        // A character beyond U+FFFF is a pair, whose second half may lie
        // in the range of the kept bytes: it is one character, not a byte.
        if (c.isHighSurrogate() && i + 1 < path.size() && path.at(i + 1).isLowSurrogate()) {
            bytes += path.mid(i, 2).toUtf8();
            ++i;
        } else if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF) {
            bytes += char(c.unicode() - 0xDC00);
        } else {
            bytes += QString(c).toUtf8();
        }
    }
    return bytes;
}

// CR LF as written, but also a bare LF or CR from a hand edit.
// The passive-mode setting in the state file beside this one.
const QString PassiveKey = QStringLiteral("ftp.passive");

QList<QByteArray> splitLines(const QByteArray &data)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size() && lines.size() < kLines; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        lines << data.mid(start, i - start);
        if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < data.size() && lines.size() < kLines)
        lines << data.mid(start);
    return lines;
}

// The value of each line 2 to 14, by its number: what follows its key, or
// the whole line where the key is missing; past the end of the file, empty.
QList<QByteArray> lineValues(const QList<QByteArray> &lines)
{
    QList<QByteArray> values(kLines + 1);
    for (int line = 2; line <= kLines; ++line) {
        const QByteArray text = lines.value(line - 1);
        const QByteArray key(kKeys[line]);
        values[line] = text.startsWith(key) ? text.mid(key.size()) : text;
    }
    return values;
}

// Its integer part, rounded down, when that is the offset of a language;
// anything else would shift or blank every text, so it reads as the first
// language's.
qint16 parseLanguage(const QString &value)
{
    const qint16 fallback = allLanguages().front().offset;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return fallback;
    const double whole = std::floor(number);
    if (whole < std::numeric_limits<qint16>::min() || whole > std::numeric_limits<qint16>::max())
        return fallback;
    const Language *language = findLanguage(int(whole));
    return language ? language->offset : fallback;
}

} // namespace

ConfigFile::ConfigFile(QString folder, QString exeBaseName, std::unique_ptr<PasswordStore> passwords)
    : m_folder(std::move(folder)), m_baseName(std::move(exeBaseName)), m_passwords(std::move(passwords))
{
}


QString ConfigFile::statePath() const
{
    return m_folder + u'/' + StateFile::fileName();
}

QString ConfigFile::path() const
{
    return m_folder + u'/' + m_baseName.toLower() + QStringLiteral(".cfg");
}

bool ConfigFile::isMissingOrEmpty() const
{
    const QFileInfo info(path());
    return !info.exists() || info.size() == 0;
}

void ConfigFile::loadConfig(ConfigPlaces &places, StoredPassword stored)
{
    // Fourteen short lines; a file far larger than that, or one that is not
    // a regular file, is not read beyond what could matter.
    QString reason;
    const std::optional<QByteArray> data = readFileHead(path(), kMaxFileSize, &reason);
    m_unread.clear();
    m_seen.clear();
    if (!data) {
        // There, but not to be read: it is not replaced by what this run
        // knows, and the caller can say why.
        if (QFileInfo::exists(path()) || QFileInfo(path()).isSymLink())
            m_unread = reason;
        return;
    }
    if (data->isEmpty())
        return;

    const QList<QByteArray> lines = splitLines(*data);
    if (decodeLine(lines.value(0)) != u'[' + m_baseName + u']')
        return;
    m_seen = lineValues(lines);

    // Past the end of the file a line counts as empty.
    auto rawValueOf = [&lines](int line) {
        const QByteArray text = lines.value(line - 1);
        const QByteArray key(kKeys[line]);
        return text.startsWith(key) ? text.mid(key.size()) : text;
    };
    auto valueOf = [&rawValueOf](int line) { return decodeLine(rawValueOf(line)); };

    ConnectionSettings &settings = places.connectionSettings();
    for (int line = 2; line < kFirstRecentLine; ++line) {
        const auto field = ConnectionField(line - 2);
        QString value = valueOf(line);
        if (field == ConnectionField::PW) {
            // A bare "PW=" means the credential store keeps it. When the
            // store does not answer, the field keeps what it holds, and that
            // must not later overwrite the stored password.
            m_storeUnread.reset();
            m_storePending = false;
            if (value.isEmpty()) {
                if (stored == StoredPassword::ReadLater) {
                    // Until then the store counts as unread: a save in
                    // between keeps its entry.
                    m_storeUnread = settings.PW();
                    m_storePending = true;
                    continue;
                }
                value = readStore(settings.PW()).value_or(QString());
            } else {
                value = Decrypt(value);
            }
        }
        if (!value.isEmpty())
            settings.setField(field, value);
    }

    settings.setPassiveMode(StateFile(statePath()).value(PassiveKey) == QLatin1String("1"));

    for (int index = 1; index <= 4; ++index)
        places.setRecentFile(index, decodePath(rawValueOf(kFirstRecentLine + index - 1)));
    places.showRecentFiles();

    places.setLanguage(parseLanguage(valueOf(kLanguageLine)));

    if (valueOf(kDebugLine).toUpper() == QLatin1String("TRUE")) {
        places.setDebugMode(true);
        const QString caption = places.caption();
        if (!caption.contains(QLatin1String("DEBUG")))
            places.setCaption(caption + QStringLiteral("   DEBUG MODE"));
    }
}

void ConfigFile::loadPassword(ConfigPlaces &places)
{
    if (!m_storePending)
        return;
    m_storePending = false;
    ConnectionSettings &settings = places.connectionSettings();
    m_storeUnread.reset();
    const QString value = readStore(settings.PW()).value_or(QString());
    if (!value.isEmpty())
        settings.setField(ConnectionField::PW, value);
}

std::optional<QString> ConfigFile::readStore(const QString &fieldBefore)
{
    const std::optional<QString> stored = m_passwords->read();
    if (!stored)
        m_storeUnread = fieldBefore;
    return stored;
}

bool ConfigFile::saveConfig(ConfigPlaces &places, QString *error)
{
    if (!m_unread.isEmpty()) {
        if (error)
            *error = m_unread;
        return false;
    }
    ConnectionSettings &settings = places.connectionSettings();
    const QString password = settings.PW();
    QString passwordValue;
    if (m_storeUnread && *m_storeUnread == password) {
        // Neither read from the file nor typed in this run: the store's
        // entry stays as it is, and so does the bare "PW=".
    } else if (!m_passwords->write(password)) {
        passwordValue = Encrypt(password);
    }

    // Not a line of its own here: other copies read this file by line
    // number, and a line after the language would be their Debug line.
    StateFile state(statePath());
    const QString passive = settings.passiveMode() ? QStringLiteral("1") : QStringLiteral("0");
    if (state.value(PassiveKey, QStringLiteral("0")) != passive)
        state.setValue(PassiveKey, passive);

    QList<QByteArray> values(kLines + 1);
    for (int line = 2; line < kFirstRecentLine; ++line) {
        const auto field = ConnectionField(line - 2);
        values[line] = (field == ConnectionField::PW ? passwordValue : settings.field(field)).toUtf8();
    }
    for (int index = 1; index <= 4; ++index)
        values[kFirstRecentLine + index - 1] = encodePath(places.recentFile(index));
    values[kLanguageLine] = QByteArray::number(places.language());
    values[kDebugLine] = places.debugMode() ? QByteArray("True") : QByteArray();
    const QList<QByteArray> own = values;
    keepOtherWindowsChanges(values);

    QByteArray bytes = (u'[' + m_baseName + u']').toUtf8() + "\r\n";
    for (int line = 2; line <= kLanguageLine; ++line)
        bytes += kKeys[line] + values[line] + "\r\n";
    if (!values[kDebugLine].isEmpty())
        bytes += kKeys[kDebugLine] + values[kDebugLine] + "\r\n";

    // A folder that cannot take the temporary file (read-only, the file
    // itself writable) is written in place rather than not at all. The file
    // may hold the scrambled password: its owner's alone.
    if (!writePrivateFileAtomic(path(), bytes, error, true))
        return false;
    // What this window's values rest on from now: a line it took from
    // another window stays that window's until this one changes it. The
    // recent files it shows are the merged ones.
    m_seen = own;
    bool recentMerged = false;
    for (int index = 1; index <= 4; ++index) {
        const int line = kFirstRecentLine + index - 1;
        m_seen[line] = values[line];
        if (values[line] != own[line]) {
            places.setRecentFile(index, decodePath(values[line]));
            recentMerged = true;
        }
    }
    if (recentMerged)
        places.showRecentFiles();
    return true;
}

void ConfigFile::keepOtherWindowsChanges(QList<QByteArray> &values) const
{
    if (m_seen.isEmpty())
        return;
    const std::optional<QByteArray> data = readFileHead(path(), kMaxFileSize);
    if (!data || data->isEmpty())
        return;
    const QList<QByteArray> lines = splitLines(*data);
    if (decodeLine(lines.value(0)) != u'[' + m_baseName + u']')
        return;
    const QList<QByteArray> theirs = lineValues(lines);
    const auto changedThere = [&](int line) { return theirs[line] != m_seen[line]; };
    const auto changedHere = [&](int line) { return values[line] != m_seen[line]; };
    // The password's line goes with its store entry, written above.
    const int passwordLine = 2 + int(ConnectionField::PW);
    for (int line = 2; line <= kDebugLine; ++line) {
        if (line == passwordLine || (line >= kFirstRecentLine && line < kLanguageLine))
            continue;
        if (changedThere(line) && !changedHere(line))
            values[line] = theirs[line];
    }
    // The recent files as one list: the files this window opened since,
    // then those the other window opened, then the rest of each.
    bool recentThere = false;
    for (int line = kFirstRecentLine; line < kLanguageLine; ++line)
        recentThere = recentThere || changedThere(line);
    if (!recentThere)
        return;
    const QList<QByteArray> seen = m_seen.mid(kFirstRecentLine, 4);
    QList<QByteArray> merged;
    for (const bool fresh : {true, false})
        for (const QList<QByteArray> *list : {static_cast<const QList<QByteArray> *>(&values), &theirs})
            for (int line = kFirstRecentLine; line < kLanguageLine; ++line) {
                const QByteArray &entry = list->at(line);
                if (!entry.isEmpty() && seen.contains(entry) != fresh && !merged.contains(entry) && merged.size() < 4)
                    merged << entry;
            }
    for (int line = kFirstRecentLine; line < kLanguageLine; ++line)
        values[line] = merged.value(line - kFirstRecentLine);
}
