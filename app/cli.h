#pragma once

#include <QStringList>

class QTextStream;

// Marlune without a window: --lcd, --bootlogo, --check-bootlogo,
// --backup-box, --restore-box, --help and --version. Returns true and sets
// exitCode when the arguments are one of these; otherwise the window starts
// and the arguments name a file to open.
bool runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, int &exitCode);
