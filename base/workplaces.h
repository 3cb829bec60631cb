#pragma once

#include <QString>

// Where a page, a loader or a transfer keeps its working files and where
// its file dialogs open. Working files never go to the program folder: an
// installed copy cannot write there.
class WorkPlaces
{
public:
    virtual ~WorkPlaces() = default;

    // The folder of the working files of the boot-logo chain and the
    // transfers (see base/programplaces.h).
    virtual QString workDir() const = 0;
    // The folder a file dialog of that kind (base/dialogfolders.h) opens
    // in, and the file chosen in one, whose folder the next opens in.
    virtual QString dialogFolder(const QString &kind) const = 0;
    virtual void rememberDialogFolder(const QString &kind, const QString &chosenFile) = 0;

    // workDir(), "/", name.
    QString workFile(const QString &name) const { return workDir() + u'/' + name; }
};
