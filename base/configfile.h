#pragma once

#include "base/passwordstore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ConfigPlaces;

// Marlune's settings between runs: one text file in the folder that
// ProgramPlaces::configDir() names (the program folder unless installed),
// named after the executable in lower case with ".cfg". Read by position:
// line n always feeds the same setting, whatever key it carries.
//
//   [Marlune]        the executable's base name in its own case
//   IP= UserID= PW= Path= PathSettings1= PathSettings2= PathSettings3=
//   Datei1= ... Datei4=
//   Sprache=<language offset>
//   Debug=True       only while debug mode is on
//
// The passive-mode setting is saved and loaded with these, in the state
// file (base/statefile.h) beside it.
//
// Written as UTF-8 with CR LF line ends; a line that is not valid UTF-8
// is read as Windows-1252, as the Windows build of the program wrote it.
// A file that is there but cannot be read is never written over; the
// writer says why it did not write.
class ConfigFile
{
public:
    ConfigFile(QString folder, QString exeBaseName, std::unique_ptr<PasswordStore> passwords);

    QString path() const;
    // Settings kept beside it (passive FTP mode) go to the state file.
    QString statePath() const;
    // The start-up shows the language chooser on a first start.
    bool isMissingOrEmpty() const;

    // When a bare "PW=" line sends loadConfig to the credential store.
    // Asking the store can take a D-Bus round trip (up to its timeout when
    // nobody answers) and loads its libraries, so the start-up asks it only
    // once its window is on the screen.
    enum class StoredPassword { ReadNow, ReadLater };

    // Missing file or a foreign first line: nothing changes. Empty values
    // leave the connection fields alone; the recent files take them.
    // ReadLater leaves the password field to a later loadPassword, which
    // must come before anyone can edit the field.
    void loadConfig(ConfigPlaces &places, StoredPassword stored = StoredPassword::ReadNow);
    // The store's part of the last loadConfig(..., ReadLater), with the
    // same outcome as ReadNow would have had; nothing when none is pending.
    void loadPassword(ConfigPlaces &places);
    // Replaces the file as a whole, so a failed write keeps the old one.
    // Another window may have saved since this one last read or wrote the
    // file: each of its lines stays where this window changed nothing
    // (the password aside), and its recent files follow this window's.
    // False, with the system's reason in error, when it was not written:
    // also when the last loadConfig found it there but could not read it.
    bool saveConfig(ConfigPlaces &places, QString *error = nullptr);
    // Why the last loadConfig could not read a file that is there; empty
    // when it read it or there was none.
    QString unreadReason() const { return m_unread; }

private:
    QString m_folder;
    QString m_baseName;
    std::unique_ptr<PasswordStore> m_passwords;
    std::optional<QString> readStore(const QString &fieldBefore);

    // What the password field held when the store could not be read (or
    // had not been read yet).
    std::optional<QString> m_storeUnread;
    bool m_storePending = false;
    QString m_unread;
    // The value of each line (by its number) as this window last read or
    // wrote it; empty when it has not.
    QList<QByteArray> m_seen;
    void keepOtherWindowsChanges(QList<QByteArray> &values) const;
};
