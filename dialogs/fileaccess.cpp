/*
 * Helpers for files and pictures: whole-file writes through QSaveFile, reads limited to regular
 * files, and picture decoding held within PictureMaxSide and PictureMaxPixels. A header size check
 * runs before decoding, and Qt's allocation limit applies during it. Errors come back as text
 * through an optional pointer.
 */
#include "dialogs/fileaccess.h"

#include <QBuffer>
#include <QPainter>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

QImage readWithin(QImageReader &reader, QString *error)
{
    // Qt's own limit catches what a header hides (a palette bitmap that
    // expands, an animated GIF); the size check refuses early.
    QImageReader::setAllocationLimit(int((PictureMaxPixels * 4) >> 20) + 16);
    const QSize size = reader.size();
    // An invalid size, when the format does not give one up front, skips this check and leaves it
    // to the allocation limit.
    if (size.isValid()
        && (size.width() > PictureMaxSide || size.height() > PictureMaxSide
            || qint64(size.width()) * size.height() > PictureMaxPixels)) {
        if (error)
            *error = QStringLiteral("picture too large (%1 x %2)").arg(size.width()).arg(size.height());
        return {};
    }
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

} // namespace

bool File_write_atomic(const QString &path, const QByteArray &bytes, QString *error, bool directWriteFallback)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(directWriteFallback);
    // commit() in Qt 6.4 does not notice a buffered write that failed
    // (full disk, file-size limit), so flush before it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        // This drops the temporary file, so the file at path stays as it was.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool File_is_regular(const QString &path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file passes. Folders, devices and pipes
    // fail here, before anything opens them.
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<QByteArray> File_read_head(const QString &path, qint64 maxBytes, QString *error)
{
    if (!File_is_regular(path)) {
        if (error)
            *error = QFileInfo::exists(path) ? QStringLiteral("not a regular file") : QStringLiteral("no such file");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // At most maxBytes are read. A shorter file gives all its bytes, and an empty file gives an
    // empty array rather than nothing.
    QByteArray bytes = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

QImage Picture_read(const QString &path, QString *error)
{
    if (!File_is_regular(path)) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return {};
    }
    QImageReader reader(path);
    // The format is taken from the bytes, not from the file's suffix.
    reader.setDecideFormatFromContent(true);
    return readWithin(reader, error);
}

QImage Picture_decode(const QByteArray &bytes, QString *error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readWithin(reader, error);
}

ModernPicture Picture_modern(const QByteArray &head)
{
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The PNG signature is a fixed eight bytes. A WebP file is a RIFF container with WEBP at byte
    // 8, so twelve bytes are needed to spot it.
    if (head.startsWith(png))
        return ModernPicture::Png;
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return ModernPicture::Webp;
    return ModernPicture::None;
}

QImage Picture_flatten(const QImage &picture, QRgb background)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return picture;
    // The picture is drawn over an opaque background in a format without alpha. Half-transparent
    // pixels blend with the background, and fully transparent ones take its colour.
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(background);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}
