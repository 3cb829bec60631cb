#pragma once

#include "base/prompter.h"

#include <QString>

// Both return the chosen full path, or "" when cancelled; filters are
// shown in order, the first preselected. The save dialog starts with
// proposedName (the box file's name, as a rule) in its name field.
QString chooseFileToOpen(Prompter &prompter, const QList<FileFilter> &filters, const QString &initialDirectory);
QString chooseFileToSave(Prompter &prompter, const QList<FileFilter> &filters, const QString &defaultExtension,
                     const QString &initialDirectory, const QString &proposedName = QString());
