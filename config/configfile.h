#pragma once

#include "config/passwordstore.h"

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
// Written as UTF-8 with CR LF line ends; a line that is not valid UTF-8
// is read as Windows-1252, as the Windows build of the program wrote it.
// Neither reading nor writing reports anything.
class ConfigFile
{
public:
    ConfigFile(QString folder, QString exeBaseName, std::unique_ptr<PasswordStore> passwords);

    QString path() const;
    // The start-up shows the language chooser on a first start.
    bool isMissingOrEmpty() const;

    // Missing file or a foreign first line: nothing changes. Empty values
    // leave the connection fields alone; the recent files take them.
    void Config_load(ConfigPlaces &places);
    // Replaces the file as a whole, so a failed write keeps the old one.
    void Config_save(ConfigPlaces &places);

private:
    QString m_folder;
    QString m_baseName;
    std::unique_ptr<PasswordStore> m_passwords;
    // What the password field held when the store could not be read.
    std::optional<QString> m_storeUnread;
};
