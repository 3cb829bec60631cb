#pragma once

#include "box/transferframe.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>


// A whole-box backup: every one of the eight box files that the box holds,
// fetched over one connection into one dated folder (the set), each file
// under its name on the box.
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

// Sends every box file found in the set back to the box, each as its own
// restore (restoreBackup: the file it replaces is backed up first). The
// outcome per file sent; empty when the set holds none of the eight.
std::vector<std::pair<QString, UploadResult>> restoreBoxSet(const TransferContext &transfer, const QString &set);
