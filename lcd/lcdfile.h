#pragma once

#include "base/pictureformats.h"

#include <QByteArray>
#include <QString>

class LcdLogo;
class Prompter;
class RecentList;
class Texts;

// The picture format the loader imports a file as, by its first bytes;
// Unknown for a RAW logo, as which anything else is read. A file that
// starts with the JPEG start-of-image marker is a picture (JFIF, Exif,
// Adobe/CMYK alike) unless it has exactly the RAW logo's size; fileSize -1
// means bytes are the whole file.
PictureFormat classifyLcdFile(const QByteArray &bytes, qint64 fileSize = -1);

// What the loader says of a picture format it imports: the message that
// names the picture, what fills its blanks, and whether transparency shows
// the white of a cleared logo. Every format the picture-format table gives
// the LCD loader has a row (a test holds the two tables together).
struct LcdPictureTexts
{
    enum class Blanks { None, GifVersion, BitmapSize, PictureSize };
    PictureFormat format;
    int message;
    Blanks blanks;
    bool flattenOnWhite;
};
// The row of format; nullptr for a format the loader does not import.
const LcdPictureTexts *lcdPictureTexts(PictureFormat format);

// Loads a RAW file, or a JPEG, GIF, bitmap, PNG or WebP picture, into the logo, with
// the messages the user expects. false when the file could not be read
// (message 10063 shown, logo unchanged) or a picture could not be decoded.
bool loadLcdLogo(LcdLogo &logo, const Texts &texts, Prompter &prompter, RecentList &recent, const QString &path,
              bool skipRecent);

// Writes the 7680-byte RAW file; an older file of that name is replaced
// whole, and kept as it was if the write fails.
bool saveLcdLogo(const LcdLogo &logo, const QString &path, QString *error = nullptr);
// Writes the logo as a 120 x 64 Windows bitmap.
bool saveLcdBitmap(const LcdLogo &logo, const QString &path, QString *error = nullptr);
