#pragma once

#include "tessel/neutrinologo.h"
#include "tessel/paletteexport.h"

#include <QImage>
#include <QString>

#include <functional>

class Prompter;

// The work behind Tessel's commands once the files are chosen, shared by
// the window and the command line. Failures are told through the prompter
// (title "Fehler", error icon, the system's reason) and leave every
// existing file as it was.
namespace tessel {

struct DrawRequest
{
    QString rawPath;
    QString palPath;
    QString logPath;   // empty: no log
    ReadingMode mode = ReadingMode::Normal;
};

// Reads the pair (at most 414,725 and 768 bytes, short files padded with
// 0), calls started() once both are read, draws onto surface row by row
// (afterRow after each) and writes the log when asked. False when a file
// cannot be read (surface untouched) or the log cannot be written.
bool drawPair(Prompter &prompter, const DrawRequest &request, QImage &surface,
               const std::function<void()> &started = {}, const std::function<void(int y)> &afterRow = {});

// Builds the palette pair of surface and writes both files; on more than
// 256 colours shows the abort message and writes nothing.
bool exportPair(Prompter &prompter, const QImage &surface, const QString &palPath, const QString &rawPath,
                 const ExportProgress &progress = {});

// Writes surface as a 24-bit bitmap.
bool saveSurface(Prompter &prompter, const QImage &surface, const QString &path);

// Tells a failed read or write: the text, the path, the reason.
void tellFileFailure(Prompter &prompter, const QString &what, const QString &path, const QString &reason);

} // namespace tessel
