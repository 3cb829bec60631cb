#pragma once

#include <QStringList>

class QTextStream;

// Marlune without a window: --lcd, --bootlogo, --check-bootlogo,
// --check-channels,
// --download, --upload, --backup-box, --restore-box, --list-boxes, --help
// and --version, with --box, --passive, --active and --quiet for those that
// talk to the box. Returns true and sets exitCode when the arguments start
// with one of these options; otherwise the window starts and the arguments
// name a file to open.
bool runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, int &exitCode);

// Whether a program started with this first argument runs without a
// window; read before any Qt object exists.
bool isCommandLineOption(const char *first);
