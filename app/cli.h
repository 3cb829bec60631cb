#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

class Prompter;
class QTextStream;
class RecentList;
class Texts;

// The commands that read or make pictures, apart from the others: they
// need Qt Gui, which the program opens (in a module) only for them.
struct PictureCommands
{
    // --lcd INPUT OUTPUT [--dither]
    int (*lcd)(const QString &input, const QString &output, bool dither, QTextStream &err);
    // --bootlogo with the arguments after it.
    int (*bootLogo)(const QStringList &arguments, QTextStream &err);
    // The RAW bytes of the LCD logo that the picture at path makes, loaded
    // as the LCD page loads it; nothing (told) when it cannot be loaded.
    std::optional<QByteArray> (*lcdLogoOf)(const QString &path, const Texts &texts, Prompter &prompter,
                                           RecentList &recent);
};

// The picture commands themselves (app/clipictures.cpp).
const PictureCommands &pictureCommands();

// Marlune without a window: --lcd, --bootlogo, --check-bootlogo,
// --check-channels,
// --download, --upload, --backup-box, --restore-box, --list-boxes, --help
// and --version, with --box, --passive, --active and --quiet for those that
// talk to the box. Returns true and sets exitCode when the arguments start
// with one of these options; otherwise the window starts and the arguments
// name a file to open.
bool runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, int &exitCode);
// The same with the picture commands given: the program without a window
// hands them over from their module.
bool runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, int &exitCode,
                    const PictureCommands &pictures);

// Whether a program started with this first argument runs without a
// window; read before any Qt object exists.
bool isCommandLineOption(const char *first);
