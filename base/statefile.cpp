/*
 * Keeps a flat key=value map that is loaded once from a small file. Each changed value rewrites
 * the whole file atomically. When the folder is missing, it is first made through the optional
 * callback.
 */
#include "base/statefile.h"

#include "base/fileaccess.h"

#include <QFileInfo>

namespace {

// Far more than a handful of folders and numbers need; a larger file is
// not ours.
constexpr qint64 StateFileMaxBytes = 64 * 1024;

} // namespace

StateFile::StateFile(QString path, std::function<void(const QString &folder)> makeFolder)
    : StateFile(std::move(path))
{
    m_makeFolder = std::move(makeFolder);
}

StateFile::StateFile(QString path)
    : m_path(std::move(path))
{
    // A file that cannot be read leaves the map empty.
    const std::optional<QByteArray> bytes = readFileHead(m_path, StateFileMaxBytes);
    if (!bytes)
        return;
    for (const QByteArray &line : bytes->split('\n')) {
        const int equals = line.indexOf('=');
        // Lines with no '=' or an empty key are skipped; the value runs to the line's end, so
        // "a=b=c" gives key a and value b=c.
        if (equals <= 0)
            continue;
        m_values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
}

QString StateFile::value(const QString &key, const QString &fallback) const
{
    return m_values.value(key, fallback);
}

bool StateFile::setValue(const QString &key, const QString &value)
{
    const auto unfit = [](const QString &text) { return text.contains(u'\n') || text.contains(u'\r'); };
    if (key.isEmpty() || key.contains(u'=') || unfit(key) || unfit(value)) {
        m_error = QStringLiteral("invalid key or value");
        return false;
    }
    // An unchanged value writes nothing; contains tells an empty stored value apart from a missing
    // key.
    if (m_values.value(key) == value && m_values.contains(key))
        return true;
    m_values.insert(key, value);
    QByteArray bytes;
    // QMap iterates in key order, so the file is rewritten sorted by key.
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        bytes += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    m_error.clear();
    const QString folder = QFileInfo(m_path).absolutePath();
    if (m_makeFolder && !QFileInfo::exists(folder))
        m_makeFolder(folder);
    return writeFileAtomic(m_path, bytes, &m_error);
}
