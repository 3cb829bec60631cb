#pragma once

#include "base/prompter.h"

#include <QString>

// Both return the chosen full path, or "" when cancelled; filters are
// shown in order, the first preselected.
QString chooseFileToOpen(Prompter &prompter, const QList<FileFilter> &filters, const QString &initialDirectory);
QString chooseFileToSave(Prompter &prompter, const QList<FileFilter> &filters, const QString &defaultExtension,
                     const QString &initialDirectory);
