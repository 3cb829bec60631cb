#include "base/dialogfolders.h"

#include "base/programplaces.h"
#include "base/statefile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString keyOf(const QString &kind)
{
    return QStringLiteral("folder.") + kind;
}

} // namespace

DialogFolders::DialogFolders(StateFile *state, QString firstFolder)
    : m_state(state)
    , m_firstFolder(std::move(firstFolder))
{
}

QString DialogFolders::firstFolder(const ProgramPlaces &places)
{
    if (places.besideProgram())
        return places.programDir();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

QString DialogFolders::folder(const QString &kind) const
{
    // A remembered folder that has gone since is no place to open in.
    const QString remembered = m_state ? m_state->value(keyOf(kind)) : QString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return m_firstFolder;
}

void DialogFolders::remember(const QString &kind, const QString &chosenFile)
{
    if (!m_state || chosenFile.isEmpty())
        return;
    const QString chosenFolder = QFileInfo(chosenFile).absolutePath();
    if (chosenFolder == folder(kind))
        return; // nothing new to write
    // A failed write only means the next dialog opens where this one did.
    m_state->setValue(keyOf(kind), chosenFolder);
}
