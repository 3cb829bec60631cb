#pragma once

#include "base/passwordstore.h"
#include "base/connectionsettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Several boxes by name. The current box's settings are the connection
// settings themselves (and so marlune.cfg's lines); every other box is kept
// in a file of its own in the configuration folder, one line each, its
// password in the credential store under the box's name (scrambled in the
// file where the store does not take it, as marlune.cfg does).
class SavedBoxes
{
public:
    using StoreFor = std::function<std::unique_ptr<PasswordStore>(const QString &boxName)>;

    SavedBoxes(QString path, StoreFor storeFor);

    static QString fileName() { return QStringLiteral("marlune.boxes"); }
    // The name of the box before any other is added.
    static QString firstName() { return QStringLiteral("DBOX2"); }

    QString currentName() const { return m_current; }
    // Every box, the current one included, in the order they were added.
    QStringList names() const;

    // Keeps the current settings under the current name and makes a new
    // box of that name, starting as a copy of them. False for an empty name,
    // one with a tab or line break, or one already taken.
    bool add(const QString &name, const ConnectionSettings &settings);
    // Keeps the current settings under the current name and loads those of
    // the box name into settings. False (nothing changed) for an unknown name.
    bool switchTo(const QString &name, ConnectionSettings &settings);
    // The settings of the box name, without switching to it: for the
    // current box settings are left as they are (they are the current
    // box's). False (nothing changed) for an unknown name.
    bool settingsOf(const QString &name, ConnectionSettings &settings) const;
    // Forgets a box other than the current one; false also when the file
    // could not be written.
    bool remove(const QString &name);

    // Why the file could not be written by the last add, switchTo or
    // remove (the change holds for this run all the same); empty when it
    // was. A file that was there but could not be read whole (too large,
    // not readable) is never written: it would lose the boxes not read.
    QString errorString() const { return m_error; }

private:
    struct Box
    {
        QString name;
        QStringList fields; // ConnectionField order; the password only scrambled, when no store took it
        bool passive = false;
    };
    Box take(const QString &name, const ConnectionSettings &settings);
    bool save();

    QString m_path;
    StoreFor m_storeFor;
    QString m_current;
    QStringList m_order;  // every name, current included
    QList<Box> m_others;
    QString m_error;
    QString m_unread; // why the file there was not read whole
};
