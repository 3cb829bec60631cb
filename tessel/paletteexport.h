#pragma once

#include "tessel/neutrinologo.h"

#include <QImage>
#include <QString>

#include <functional>

namespace tessel {

// A picture turned into a palette pair. Entries are numbered in the order
// the colours first appear, row by row. Black needs no entry of its own
// unless it is the first pixel: it takes the first entry not filled yet,
// which stays 0, 0, 0.
struct PaletteExport
{
    bool ok = false;      // false: more than 256 colours
    int count = 0;        // entries filled
    PaletteTable palette{};
    RawPicture raw;
};

struct ExportProgress
{
    std::function<void(int count)> paletteRow;   // after each row of the palette pass
    std::function<void(int p)> rawRow;           // after each row of the RAW pass; p = next RAW offset
};

// Both passes over the 720 x 576 picture. On more than 256 colours the
// result is not ok and the RAW pass does not run.
PaletteExport buildPaletteExport(const QImage &picture, const ExportProgress &progress = {});

// The status line texts and the abort message.
QString palettePassStatus(int count);   // "Erzeuge PAL... 12 Farben"
QString rawPassStatus(int p);           // "Erzeuge RAW... 725 Pixel"
QString exportAbortText();

// Writes the PAL file, then the RAW file, each whole or not at all, and
// both or neither: when the RAW file fails, the PAL file is as it was. On
// a failure error holds the file and the system's reason.
bool writePalRawPair(const PaletteExport &pair, const QString &palPath, const QString &rawPath, QString *error);

} // namespace tessel
