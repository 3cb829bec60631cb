/*
 * Fills a FileDialogRequest with a fixed title, the filters in the caller's order and the starting
 * directory, and for saving also the default extension and proposed name, then has the Prompter
 * show it. Of the answer only what comes before the first NUL is kept, and nothing when that is
 * longer than MaxPathLength.
 */
#include "base/filedialogs.h"

#include "base/prompter.h"

namespace {

// The classic dialogs hand back at most 699 characters of path.
constexpr int MaxPathLength = 699;

QString chosenPath(const QString &path)
{
    const QString upToNul = path.left(path.indexOf(QChar(0)) < 0 ? path.size() : path.indexOf(QChar(0)));
    if (upToNul.size() > MaxPathLength)
        return QString();
    return upToNul;
}

} // namespace

QString chooseFileToOpen(Prompter &prompter, const QList<FileFilter> &filters, const QString &initialDirectory)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Öffnen");
    request.filters = filters;
    request.initialDirectory = initialDirectory;
    return chosenPath(prompter.openFile(request));
}

QString chooseFileToSave(Prompter &prompter, const QList<FileFilter> &filters, const QString &defaultExtension,
                     const QString &initialDirectory, const QString &proposedName)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Speichern");
    request.filters = filters;
    request.defaultExtension = defaultExtension;
    request.initialDirectory = initialDirectory;
    request.proposedName = proposedName;
    return chosenPath(prompter.saveFile(request));
}
