#pragma once

#include <QString>

class ProgramPlaces;
class StateFile;

// The kinds of file whose dialogs each remember their own folder.
namespace FileKind {
inline const QString Pictures = QStringLiteral("pictures");         // pictures and LCD logos
inline const QString BootLogos = QStringLiteral("bootlogos");       // boot logos and their pictures
inline const QString ChannelLists = QStringLiteral("channellists");
inline const QString TesselFiles = QStringLiteral("tessel");        // Tessel's pairs, logs and bitmaps
} // namespace FileKind

// Where the file dialogs of each kind open: in the folder last used for
// that kind, kept in the state file under "folder.<kind>", else in the
// first folder.
class DialogFolders
{
public:
    // Without a state file nothing is remembered.
    DialogFolders(StateFile *state, QString firstFolder);

    // The first folder of a copy: the program folder of a portable copy;
    // no user keeps pictures in an installed one, so there the user's
    // Pictures folder, or home when there is none.
    static QString firstFolder(const ProgramPlaces &places);

    QString folder(const QString &kind) const;
    // Remembers the folder of a file chosen in a dialog of that kind; an
    // empty path (a cancelled dialog) changes nothing.
    void remember(const QString &kind, const QString &chosenFile);

private:
    StateFile *m_state;
    QString m_firstFolder;
};
