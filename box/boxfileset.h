#pragma once

#include "box/boxfilesetmanifest.h"
#include "box/transferframe.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>


// A whole-box backup: every one of the eight box files that the box holds,
// fetched over one connection into one dated folder (the set), each file
// under its name on the box, with the set's list of itself
// (box/boxfilesetmanifest.h). The folder gets its dated name only once the
// list is written. Once the box does not answer (or too slowly), the files
// left are not asked for: they count as failed.
struct BoxSetReport
{
    QString box;
    QString set;          // the set's folder; made only when a file was saved
    bool reached = false; // the connection was made
    QStringList saved;
    QStringList missing;  // the box has no such file, or no folder is set for it
    QStringList failed;   // "name: reason"

    bool complete() const { return reached && failed.isEmpty(); }
};

// Runs in the transfer frame with the connection settings of the context.
// parent is the folder the set is made in; empty: box-backups/<box address>
// in the working-files place of ProgramPlaces.
BoxSetReport backUpBoxSet(const TransferContext &transfer, const QString &parent = {});

// The report as lines of the current language: where, saved, missing, failed.
QString boxSetSummary(const TransferContext &transfer, const BoxSetReport &report);

// Why a set is not known to be whole, one line each: it has no list of its
// files (made before sets carried one, or cut short), a file failed when
// it was made, or a file is missing or changed since. Empty for a whole set.
// read, if given, receives the list.
QStringList boxSetProblems(const QString &set, std::optional<BoxSetManifest> *read = nullptr);

struct BoxSetRestore
{
    QStringList problems; // boxSetProblems; nothing is sent while any remain, unless asked to
    std::vector<std::pair<QString, UploadResult>> results; // per file sent
};

// Sends every file of the set back to exactly the path on the box it was
// fetched from, each as its own restore (restoreBackup: the file it
// replaces is backed up first). A set that is not whole sends nothing
// unless evenIfIncomplete; a set without a list then goes to the folders
// of the connection settings, as sets always did. Once the box does not
// answer (or too slowly), the files left are not tried.
BoxSetRestore restoreBoxSet(const TransferContext &transfer, const QString &set, bool evenIfIncomplete = false);
