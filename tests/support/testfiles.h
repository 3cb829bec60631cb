#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

// Small helpers for fixtures that tests make at run time.
namespace testfiles {

bool write(const QString &path, const QByteArray &bytes);
QByteArray read(const QString &path);
// A Windows bitmap of the given size, filled with one colour.
bool writeBitmap(const QString &path, int width, int height, QRgb colour);

// A progressive JPEG of one grey, size large, whose last scan comes again
// repeats more times: each one costs the decoder a pass over the picture.
QByteArray jpegScanBomb(QSize size, int repeats);

// A camera's kind of JPEG made by ImageMagick: picture's pixels as stored
// and an Exif orientation ("right-top" for 6, as a phone held upright
// writes; ImageMagick's -orient names). ImageMagick writes the tag only
// into an Exif segment that exists, so it is given one that says
// "top-left" first. False when ImageMagick failed.
bool writeExifJpeg(const QString &path, const QImage &picture, const QString &orientation);

// Runs work as a user without privileges: in a child process that drops to
// "nobody" when the tests run as root (as in CI), where permission checks
// would otherwise never bite; directly otherwise. false when the child
// could not run or work returned false.
bool runUnprivileged(const std::function<bool()> &work);

// Names in folder that no writer may write through: a FIFO, a folder, a
// link to the FIFO and, where the tests may make one, a device.
QStringList makeSpecialOutputs(const QString &folder);

} // namespace testfiles
