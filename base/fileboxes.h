#pragma once

#include "base/prompter.h"

#include <QString>

// Both return the chosen full path, or "" when cancelled; filters are
// shown in order, the first preselected.
QString FileBox_open(Prompter &prompter, const QList<FileFilter> &filters, const QString &initialDirectory);
QString FileBox_save(Prompter &prompter, const QList<FileFilter> &filters, const QString &defaultExtension,
                     const QString &initialDirectory);
