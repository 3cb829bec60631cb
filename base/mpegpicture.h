#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// A decoded picture as the stream carries it: the luma plane at the coded
// picture size and the two chroma planes at theirs (half width and height
// for the 4:2:0 of MPEG-1), each packed row after row without padding.
struct MpegPlanes
{
    QSize size;
    QSize chromaSize;
    QByteArray y;
    QByteArray cb;
    QByteArray cr;

    bool isNull() const { return size.isEmpty(); }
};

// The first picture of an MPEG-1 or MPEG-2 video stream held in memory,
// bare or inside a program (system) stream; null when none decodes.
// Pictures over MaxPicturePixels are refused before any is allocated.
MpegPlanes decodeFirstPicturePlanes(const QByteArray &stream);
constexpr qint64 MaxPicturePixels = 4096 * 4096;

// The first picture and whether every macroblock of it was decoded: a
// stream cut off or damaged inside the picture decodes only in part.
struct MpegPictureCheck
{
    MpegPlanes planes;
    bool complete = false;
};
MpegPictureCheck decodeFirstPictureChecked(const QByteArray &stream);

// The planes as an RGB32 image (ITU-R BT.601, video range; chroma
// interpolated between its sample positions).
QImage planesToImage(const MpegPlanes &planes);

// The first picture of an MPEG-1 file, a system stream or a bare video
// stream such as the box's logo-fb, as an RGB32 image of its coded size.
// A missing file, or one that holds no picture that decodes, gives a null
// image; nothing is reported and no decoder message reaches stderr. The
// file is read in one go and closed before decoding starts.
QImage decodeFirstPicture(const QString &path);
// The same; complete tells whether every macroblock of it decoded.
QImage decodeFirstPicture(const QString &path, bool &complete);
// The same for a stream already read (of which the first
// MpegFirstPictureMaxBytes are looked at).
QImage decodeFirstPicture(const QByteArray &stream, bool &complete);
// How much of a file the first picture is looked for in: a boot logo is one
// picture of some ten kilobytes; even in a long film the first picture
// lies well inside this much of the file.
constexpr qint64 MpegFirstPictureMaxBytes = 8 * 1024 * 1024;
