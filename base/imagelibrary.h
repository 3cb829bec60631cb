#pragma once

#include <QString>

// The second way to a picture that Qt's reader refuses: FreeImage loads it
// and writes it again as a baseline JPEG with its default settings, which
// Qt then reads. The library is opened only when this is needed, so that a
// normal load and the command line never pay for loading it.
enum class ImageLibraryFormat { Bitmap, Jpeg };

enum class ImageLibraryResult {
    Written,     // jpegPath holds the re-encoded picture
    NotLoaded,   // the library could not read the file (or is missing)
    NotWritten,  // it read the file but its JPEG could not be made or saved
};

// Loads path as format and writes it to jpegPath as JPEG (atomically).
// Pictures beyond the decoding limits are refused before their pixels are
// read. error, if given, says why.
ImageLibraryResult reencodeWithImageLibrary(const QString &path, ImageLibraryFormat format, const QString &jpegPath,
                                         QString *error = nullptr);
