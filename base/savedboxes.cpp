/*
 * Keeps named sets of connection settings in a tab-separated file. The constructor reads the
 * current name and the other boxes. add and switchTo turn the current settings into a stored Box
 * through take, and switchTo loads another box in its place. remove drops a box, and each change
 * rewrites the whole file through save. m_order holds the names in display order and m_others the
 * stored boxes. Passwords go to a per-box store from m_storeFor, or scrambled into the file when
 * no store takes them.
 */
#include "base/savedboxes.h"

#include "base/passwordscramble.h"
#include "base/fileaccess.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr qint64 SavedBoxesMaxBytes = 256 * 1024;
// Fields run from 0 up to PathSettings3, so a box line has 3 + FieldCount parts: tag, name, fields
// and the passive flag.
constexpr int FieldCount = int(ConnectionField::PathSettings3) + 1;

bool fitsALine(const QString &text)
{
    return !text.contains(u'\t') && !text.contains(u'\n') && !text.contains(u'\r');
}

} // namespace

// "current\t<name>", then "box\t<name>\t<seven fields, PW empty>\t<0|1>" per other box.
SavedBoxes::SavedBoxes(QString path, StoreFor storeFor)
    : m_path(std::move(path)), m_storeFor(std::move(storeFor)), m_current(firstName())
{
    QString reason;
    // Reading one byte past the limit lets a file larger than the limit show as SavedBoxesMaxBytes
    // + 1 bytes, so it is refused below.
    const std::optional<QByteArray> bytes = readFileHead(m_path, SavedBoxesMaxBytes + 1, &reason);
    if (!bytes) {
        // A file that is there but cannot be read is never replaced by
        // what little this book knows.
        if (QFileInfo::exists(m_path) || QFileInfo(m_path).isSymLink())
            m_unread = reason;
        return;
    }
    if (bytes->size() > SavedBoxesMaxBytes) {
        m_unread = QStringLiteral("%1 is larger than %2 bytes and was not read whole")
                       .arg(QDir::toNativeSeparators(m_path))
                       .arg(SavedBoxesMaxBytes);
        return;
    }
    QStringList order;
    for (const QByteArray &raw : bytes->split('\n')) {
        // Lines of any other shape are skipped, and so is the empty piece after a final newline.
        const QStringList parts = QString::fromUtf8(raw).remove(u'\r').split(u'\t');
        if (parts.size() == 2 && parts[0] == QLatin1String("current") && !parts[1].isEmpty()) {
            m_current = parts[1];
        } else if (parts.size() == 3 + FieldCount && parts[0] == QLatin1String("box") && !parts[1].isEmpty()) {
            // parts.mid(2, FieldCount) are the fields; the last part is the passive flag, which is
            // true only for exactly "1".
            Box box{parts[1], parts.mid(2, FieldCount), parts.last() == QLatin1String("1")};
            m_others << box;
            order << box.name;
        }
    }
    // The current name always comes first. Without a file the constructor returns earlier, so
    // m_order stays empty and names() falls back to the current name alone.
    order.removeAll(m_current);
    m_order = QStringList{m_current} + order;
}

QStringList SavedBoxes::names() const
{
    return m_order.isEmpty() ? QStringList{m_current} : m_order;
}

SavedBoxes::Box SavedBoxes::take(const QString &name, const ConnectionSettings &settings)
{
    Box box{name, {}, settings.passiveMode()};
    for (int i = 0; i < FieldCount; ++i) {
        // The password field starts empty and is filled below only when no store takes the
        // password.
        QString value = ConnectionField(i) == ConnectionField::PW ? QString() : settings.field(ConnectionField(i));
        for (QChar breaking : {u'\t', u'\n', u'\r'})
            value.replace(breaking, u' ');
        box.fields << value;
    }
    // As for the current box: where the store does not take it, the file
    // keeps the password, scrambled.
    const std::unique_ptr<PasswordStore> store = m_storeFor ? m_storeFor(name) : nullptr;
    // Having no factory, getting no store, or a failed store write each leave the scrambled
    // password in the file.
    if (!store || !store->write(settings.PW()))
        box.fields[int(ConnectionField::PW)] = Encrypt(settings.PW());
    return box;
}

bool SavedBoxes::add(const QString &name, const ConnectionSettings &settings)
{
    m_error.clear();
    if (name.trimmed().isEmpty() || !fitsALine(name) || names().contains(name))
        return false;
    // With no file m_order is empty, so the current name is put in before the new one.
    if (m_order.isEmpty())
        m_order << m_current;
    // The current settings are stored under the old name; the new box starts from those same
    // settings, which stay in the caller's object.
    m_others << take(m_current, settings);
    m_current = name;
    m_order << name;
    save();
    return true;
}

bool SavedBoxes::settingsOf(const QString &name, ConnectionSettings &settings) const
{
    if (name == m_current)
        return true;
    const auto found = std::find_if(m_others.begin(), m_others.end(), [&](const Box &b) { return b.name == name; });
    if (found == m_others.end())
        return false;
    for (int i = 0; i < FieldCount; ++i)
        if (ConnectionField(i) != ConnectionField::PW)
            settings.setField(ConnectionField(i), found->fields.value(i));
    // A password scrambled into the file wins; the store is asked only when that field decrypts to
    // empty.
    QString password = Decrypt(found->fields.value(int(ConnectionField::PW)));
    if (password.isEmpty())
        if (const std::unique_ptr<PasswordStore> store = m_storeFor ? m_storeFor(name) : nullptr)
            password = store->read().value_or(QString());
    settings.setPW(password);
    settings.setPassiveMode(found->passive);
    return true;
}

bool SavedBoxes::switchTo(const QString &name, ConnectionSettings &settings)
{
    m_error.clear();
    if (name == m_current)
        return true;
    // The box is loaded into a copy, so a failed lookup leaves the caller's settings untouched.
    ConnectionSettings next(settings);
    if (!settingsOf(name, next))
        return false;
    // The target leaves m_others because it becomes current; its place in m_order stays the same.
    m_others.removeIf([&](const Box &b) { return b.name == name; });
    m_others << take(m_current, settings);
    settings = next;
    m_current = name;
    save();
    return true;
}

bool SavedBoxes::remove(const QString &name)
{
    m_error.clear();
    if (name == m_current)
        return false;
    const qsizetype before = m_others.size();
    m_others.removeIf([&](const Box &b) { return b.name == name; });
    if (m_others.size() == before)
        return false;
    m_order.removeAll(name);
    // Writing an empty password clears the store's entry for the removed box.
    if (m_storeFor)
        if (const std::unique_ptr<PasswordStore> store = m_storeFor(name))
            store->write(QString());
    return save();
}

bool SavedBoxes::save()
{
    if (!m_unread.isEmpty()) {
        m_error = m_unread;
        return false;
    }
    QByteArray bytes = "current\t" + m_current.toUtf8() + '\n';
    // Box lines follow m_order; a name with no stored box gets no box line.
    for (const QString &name : m_order) {
        for (const Box &box : m_others) {
            if (box.name != name)
                continue;
            QStringList parts{QStringLiteral("box"), box.name};
            parts += box.fields;
            parts << (box.passive ? QStringLiteral("1") : QStringLiteral("0"));
            bytes += parts.join(u'\t').toUtf8() + '\n';
        }
    }
    // Other boxes' passwords may be in it.
    return writePrivateFileAtomic(m_path, bytes, &m_error);
}
