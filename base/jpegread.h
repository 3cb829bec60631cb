#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// JPEG straight from libjpeg for pictures that are only to be drawn
// small: it decodes in halves, quarters or eighths where those still
// cover the size needed, into the layout of QImage::Format_RGB32, and
// needs none of Qt's image plugins (choosing one by content would load
// every plugin in turn).
enum class JpegRead {
    Decoded,   // image holds the picture
    Refused,   // error holds why: too large for the limits
    Declined,  // not for this reader (CMYK, broken, not JPEG): ask Qt
};

// Decodes bytes (a whole JPEG file) at the smallest of 1/8, 1/4, 1/2 and 1
// whose both sides stay at least cover's (or the picture's own, when
// smaller), turned upright by its Exif orientation. fullSize receives the
// picture's size in the file, upright.
JpegRead readJpegCovering(const uchar *bytes, qint64 size, QSize cover, QSize maxSize, qint64 maxPixels,
                            QImage &image, QSize &fullSize, QString &error);

// stored turned as the Exif orientation (1 to 8) says, the way Qt's reader
// does with autoTransform: upright as every viewer shows it.
QImage orientedPicture(const QImage &stored, int orientation);

// Why the JPEG in bytes (a whole file) is damaged, from libjpeg's warnings
// (cut off, corrupt data), or "" when it decodes cleanly or is no JPEG at
// all.
QString jpegDamage(const uchar *bytes, qint64 size);
// The same for the regular file at path.
QString jpegFileDamage(const QString &path);

// At most this many scans: each one passes over the whole picture, so
// 100,000 empty scans kept the decoder busy for minutes. An ordinary
// progressive picture has about ten (libjpeg-turbo's own tools refuse a
// few hundred); at the coefficient bound below, 100 scans take 15 s.
constexpr int JpegMaxScans = 100;
// A picture of several scans (progressive ones above all) is held whole as
// coefficients while it decodes, 2 bytes a sample whatever the output size:
// 360 MB for a colour picture of 20000 x 6000. More than this is refused.
constexpr qint64 JpegMaxCoefficientBytes = qint64(128) << 20;

// Why the JPEG in bytes must not be decoded (too many scans, too much to
// hold while decoding), read from its markers alone; empty when it may be
// decoded, or when it is no JPEG.
QString jpegRefusal(const uchar *bytes, qint64 size);
