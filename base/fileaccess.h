#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The few ways the programs touch files, in one place: every file is
// written whole or not at all, only regular files are read, never more of
// them than a format can use, and pictures are decoded within limits.

// The file a write to path ends in: path itself or, for a symbolic link,
// its final target. Only a missing or regular file is written; for a FIFO,
// a device, a socket or a folder (which a rename would replace) the result
// is empty and error holds the reason.
QString atomicWriteTarget(const QString &path, QString *error = nullptr);

// Writes bytes to path through a temporary file beside it and renames it
// over the old file; a link is written through, see atomicWriteTarget. On failure the old file stays as it was and error (if
// given) holds the system's reason. With directWriteFallback, a folder that
// cannot take the temporary file (read-only folder, writable file) is
// written in place instead.
bool writeFileAtomic(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                       bool directWriteFallback = false);
// As writeFileAtomic, for a file that may hold a secret: only its owner
// can read or write it, from its first byte on and also when it existed
// with wider rights.
bool writePrivateFileAtomic(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                        bool directWriteFallback = false);

// Copies the regular file source to target as writeFileAtomic writes:
// target is whole or as it was. error, if given, holds the system's reason
// for a failure (led by source's name when source cannot be read).
bool File_copy(const QString &source, const QString &target, QString *error = nullptr);

// Writes all of data, again after a short write: a write that the disk or
// the file-size limit cuts short sets no error, the next one does, so that
// errorString() then holds the system's reason rather than "Unknown error".
bool writeAllBytes(QFileDevice &file, const char *data, qint64 size);
// flush() that goes on after a flush the system cut short, for the same
// reason.
bool flushFile(QFileDevice &file);

// Removes the file at path when there is one.
void removeIfPresent(const QString &path);

// True when path names a regular file (after following links). FIFOs,
// devices, sockets and folders are not.
bool isRegularFile(const QString &path);

// Opens path for reading when it is a regular file. It is opened without
// waiting and judged by what was opened, not by a look at the name first:
// a FIFO swapped in between would block the open for good.
bool openRegularFile(QFile &file, const QString &path, QString *error = nullptr);

// At most maxBytes from the start of a regular file; nullopt (with the
// reason) when it is missing, not regular or cannot be read.
std::optional<QByteArray> readFileHead(const QString &path, qint64 maxBytes, QString *error = nullptr);

// A regular file opened once and read from its start only as far as a
// load asks: every check and decoder of one load works on bytes of the one
// file that was opened, each byte read once, even when the name is given
// to another file meanwhile. Pipes, devices and folders are refused as by
// openRegularFile.
class OpenedFile
{
public:
    bool open(const QString &path, QString *error = nullptr);
    // The file's size when it was opened.
    qint64 size() const { return m_size; }
    // Its first maxBytes, or all of it when it is shorter; only what was
    // not read before is read now. Empty after a read error (see error()).
    QByteArray head(qint64 maxBytes);
    QString error() const { return m_error; }

private:
    QFile m_file;
    QByteArray m_bytes;
    qint64 m_size = 0;
    bool m_atEnd = false;
    QString m_error;
};

// The most of a picture file a loader reads: more than any picture within
// the decoding limits below takes (an uncompressed bitmap of the most
// pixels that may be decoded is under 500 MB).
constexpr qint64 PictureMaxFileBytes = qint64(512) << 20;

// Pictures larger than this on either side, or than this many pixels, are
// refused before anything is allocated for them.
constexpr int PictureMaxSide = 20000;
constexpr qint64 PictureMaxPixels = 120'000'000;
// The most a decoder may allocate for the pixels it delivers, in MiB: a
// whole 10000 x 4000 picture, or any picture decoded smaller.
constexpr int PictureMaxDecodedMiB = 160;

// Decodes the picture in a regular file, or bytes already read, within
// the limits above; a null image (with the reason) otherwise.
QImage readPicture(const QString &path, QString *error = nullptr);
QImage decodePicture(const QByteArray &bytes, QString *error = nullptr);
// For a picture that is only to be drawn at cover's size or smaller: a
// JPEG decodes straight to a smaller size (libjpeg scales in eighths while
// decoding, far quicker than decoding it whole and scaling it down), with
// both sides at least cover's; other formats come whole. fullSize receives
// the size the file holds, which decides proportions.
QImage readPictureCovering(const QString &path, QSize cover, QSize *fullSize, QString *error = nullptr);
// The same for a picture already read (the whole file).
QImage decodePictureCovering(const QByteArray &bytes, QSize cover, QSize *fullSize, QString *error = nullptr);
// The size a picture's header gives, as Qt's reader sees it; invalid when
// it gives none.
QSize pictureSize(const QByteArray &bytes);

// A picture whose pixels lie in memory the system may back with 2 MiB
// pages: every fresh 4 KiB page costs a fault, and for the 8 MB of a
// decoded photo the faults took longer than the decoding. Small pictures
// are plain QImages. Null when the memory cannot be had.
QImage allocatePicture(QSize size, QImage::Format format);

// A picture as a 24-bit Windows bitmap file (rows bottom-up, 96 dpi).
// Written here rather than through QImageWriter, which loads every image
// plugin to see whether one of them wants to write bitmaps.
QByteArray bitmapFileBytes(const QImage &picture);

// A decoded picture with every transparent pixel composited onto background.
QImage flattenPicture(const QImage &picture, QRgb background);
