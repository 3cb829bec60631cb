#pragma once

#include <QByteArray>
#include <QString>

class LcdLogo;
class Prompter;
class RecentList;
class Texts;

// How the loader treats a file, by its first bytes.
enum class LcdFileKind { Jpeg, Gif, Bitmap, Png, Webp, Raw };

// A file that starts with the JPEG start-of-image marker is a picture
// (JFIF, Exif, Adobe/CMYK alike) unless it has exactly the RAW logo's
// size; fileSize -1 means bytes are the whole file.
LcdFileKind classifyLcdFile(const QByteArray &bytes, qint64 fileSize = -1);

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
