#pragma once

#include <QString>

// Where Marlune keeps its configuration file and the working files of the
// boot-logo chain and the transfers. A program folder the user may write
// (the build folder, a portable copy) keeps everything beside the program.
// An installed copy - a folder the user cannot write, or one that carries
// the install marker - keeps the configuration in the user's
// configuration folder and the working files in a private per-user folder
// that only its owner can enter.
// Makes the folder at path if it is missing and lets only its owner list,
// read or enter it (also when it was open to others); gives path.
QString makePrivateFolder(const QString &path);

class ProgramPlaces
{
public:
    explicit ProgramPlaces(QString programDir);

    // The file that cmake --install puts beside an installed program.
    static QString installMarker() { return QStringLiteral("marlune.installed"); }

    // True when everything stays in the program folder.
    bool besideProgram() const { return m_besideProgram; }
    QString programDir() const { return m_programDir; }
    // Both are created when they do not exist yet (only for an installed
    // copy; the program folder exists already).
    QString configDir() const;
    QString workDir() const;
    // configDir() as it is, not created: for a file written only now and
    // then, whose writer makes the folder (makePrivateFolder) when it first
    // writes, so that a run that writes nothing leaves nothing behind.
    QString configDirAsItIs() const;

private:
    QString m_programDir;
    bool m_besideProgram;
};
