#include "base/fileaccess.h"

// The pictures of fileaccess.h, apart from its plain files: a program that
// only moves files (the command line's transfers) links none of Qt Gui.

#include "base/busywait.h"
#include "base/jpegread.h"
#include "base/pictureformats.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPainter>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QThread>
#include <QtEndian>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// The format a picture's first bytes declare, for the formats that have a
// signature; empty when they declare none. Telling the reader the format
// spares it from loading every image plugin in turn to ask each.
QByteArray formatFromContent(QIODevice &device)
{
    return pictureReaderOf(device.peek(PictureMarkBytes));
}

// The highest colour index a pixel of an 8-bit palette picture names; -1
// for a picture without pixels.
int highestIndex(const QImage &image)
{
    int highest = -1;
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < width; ++x)
            highest = qMax(highest, int(row[x]));
    }
    return highest;
}

// A palette picture whose pixels name entries beyond its colour table (a
// bitmap that lists fewer colours than its indices reach): Qt's conversions
// and scaling read past the table. The missing entries are made black.
void coverEveryIndex(QImage &image)
{
    if ((image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        && image.colorCount() < 2) {
        QList<QRgb> table = image.colorTable();
        table.resize(2, qRgb(0, 0, 0));
        image.setColorTable(table);
        return;
    }
    if (image.format() != QImage::Format_Indexed8 || image.colorCount() >= 256)
        return;
    const int highest = highestIndex(image);
    if (highest < image.colorCount())
        return;
    QList<QRgb> table = image.colorTable();
    table.resize(highest + 1, qRgb(0, 0, 0));
    image.setColorTable(table);
}

// Decodes from an open device, by content, within the limits. With a
// cover size, a decoder that scales while decoding (JPEG, in eighths)
// delivers the picture as small as it can while both sides stay at least
// cover's; fullSize receives the size the picture holds.
QImage readWithin(QIODevice &device, QString *error, QSize cover = QSize(), QSize *fullSize = nullptr)
{
    const QByteArray format = formatFromContent(device);
    QImageReader reader(&device, format);
    // A signature that lies is still decoded by whatever plugin knows it.
    reader.setDecideFormatFromContent(format.isEmpty());
    // Qt's own limit catches what a header hides (a palette bitmap that
    // expands, an animated GIF); the size check refuses early.
    // Formats that cannot decode smaller (bitmaps, GIF) allocate the whole
    // picture: bounded so that no picture takes a program past 300 MB.
    QImageReader::setAllocationLimit(PictureMaxDecodedMiB);
    // Upright as every viewer shows it: a camera's JPEG says in Exif how
    // its pixels are turned. The sizes below are as stored, before turning.
    reader.setAutoTransform(true);
    const bool quarterTurn = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (quarterTurn)
        cover.transpose();
    const QSize size = reader.size();
    if (size.isValid()
        && (size.width() > PictureMaxSide || size.height() > PictureMaxSide
            || qint64(size.width()) * size.height() > PictureMaxPixels)) {
        if (error)
            *error = QStringLiteral("picture too large (%1 x %2)").arg(size.width()).arg(size.height());
        return {};
    }
    // Qt's PNG reader decodes smaller by averaging boxes of pixels: the
    // picture is then scaled twice and comes out softer than the same
    // pixels from a bitmap or WebP (which cannot decode smaller). So only
    // a picture too large to hold whole is decoded so.
    const bool tooLargeWhole = size.isValid() && qint64(size.width()) * size.height() * 4
                                                     > (qint64(PictureMaxDecodedMiB) << 20);
    if (cover.isValid() && size.isValid() && format != "jpeg" && tooLargeWhole
        && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // Decoded straight to a smaller size that still covers, in
        // proportion.
        const double factor = qMax(double(cover.width()) / size.width(), double(cover.height()) / size.height());
        if (factor < 1)
            reader.setScaledSize(QSize(qMin(size.width(), int(std::ceil(size.width() * factor))),
                                       qMin(size.height(), int(std::ceil(size.height() * factor)))));
    } else if (cover.isValid() && size.isValid() && format == "jpeg"
               && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // The smallest of 1/8, 1/4 and 1/2 that still covers (libjpeg-turbo
        // has fast code for these only; other eighths decode slower than
        // the whole picture). Asking for exactly the size libjpeg makes of
        // it leaves Qt nothing to scale afterwards.
        for (int eighths : {1, 2, 4}) {
            const QSize scaled((size.width() * eighths + 7) / 8, (size.height() * eighths + 7) / 8);
            if (scaled.width() >= cover.width() && scaled.height() >= cover.height()) {
                reader.setScaledSize(scaled);
                break;
            }
        }
    }
    QImage image = reader.read();
    coverEveryIndex(image);
    if (image.isNull() && error)
        *error = reader.errorString();
    if (fullSize)
        *fullSize = size.isValid() ? (quarterTurn ? size.transposed() : size) : image.size();
    return image;
}

} // namespace

namespace {

// A JPEG straight from libjpeg where only a smaller picture is needed,
// anything else through Qt's readers; the JPEG refusals first.
QImage decodeBytes(const uchar *bytes, qint64 size, QIODevice &device, QString *error, QSize cover,
                   QSize *fullSize)
{
    const QString refusal = jpegRefusal(bytes, size);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return {};
    }
    if (cover.isValid() && size > 0) {
        QImage image;
        QSize held;
        QString reason;
        const JpegRead read = readJpegCovering(bytes, size, cover, QSize(PictureMaxSide, PictureMaxSide),
                                                 PictureMaxPixels, image, held, reason);
        if (read != JpegRead::Declined) {
            if (error)
                *error = reason;
            if (fullSize)
                *fullSize = held;
            return image;
        }
    }
    return readWithin(device, error, cover, fullSize);
}

QImage decodeFile(const QString &path, QString *error, QSize cover, QSize *fullSize)
{
    QFile file;
    if (!openRegularFile(file, path, error))
        return {};
    // Mapped, not read: only the pages the decoder touches are loaded.
    const qint64 size = file.size();
    const uchar *bytes = size > 0 ? file.map(0, size) : nullptr;
    if (!bytes)
        return readWithin(file, error, cover, fullSize);
    const QImage image = decodeBytes(bytes, size, file, error, cover, fullSize);
    file.unmap(const_cast<uchar *>(bytes));
    return image;
}

QImage decodeHeld(const QByteArray &bytes, QString *error, QSize cover, QSize *fullSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeBytes(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), buffer, error, cover,
                       fullSize);
}

// Decoding takes as long as the file makes it take: on the window's thread
// it runs on a worker while the window keeps painting.
QImage whileBusy(const std::function<QImage()> &decode)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return decode();
    QImage image;
    runWhileBusy([&] { image = decode(); });
    return image;
}

} // namespace

QImage readPicture(const QString &path, QString *error)
{
    return whileBusy([&] { return decodeFile(path, error, QSize(), nullptr); });
}

QImage readPictureCovering(const QString &path, QSize cover, QSize *fullSize, QString *error)
{
    return whileBusy([&] { return decodeFile(path, error, cover, fullSize); });
}

QImage decodePictureCovering(const QByteArray &bytes, QSize cover, QSize *fullSize, QString *error)
{
    return whileBusy([&] { return decodeHeld(bytes, error, cover, fullSize); });
}

QSize pictureSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.size();
}

QImage decodePicture(const QByteArray &bytes, QString *error)
{
    return decodeHeld(bytes, error, QSize(), nullptr);
}

namespace {

struct LargePages
{
    void *base;
    size_t length;
};

void releaseLargePages(void *info)
{
    auto *pages = static_cast<LargePages *>(info);
    ::munmap(pages->base, pages->length);
    delete pages;
}

} // namespace

QImage allocatePicture(QSize size, QImage::Format format)
{
    constexpr size_t kLargePage = size_t(2) << 20;
    const QImage probe(1, 1, format);   // for the depth alone
    if (size.isEmpty() || probe.isNull())
        return {};
    const qint64 bytesPerLine = (qint64(size.width()) * probe.depth() + 31) / 32 * 4;
    const qint64 bytes = bytesPerLine * size.height();
    if (bytes < qint64(kLargePage) / 2 || bytesPerLine > INT_MAX)
        return QImage(size, format);
    // Room to start at a large-page boundary, and whole large pages.
    const size_t used = (size_t(bytes) + kLargePage - 1) & ~(kLargePage - 1);
    const size_t length = used + kLargePage;
    void *base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return QImage(size, format);
    auto *start = reinterpret_cast<uchar *>((quintptr(base) + kLargePage - 1) & ~quintptr(kLargePage - 1));
    // Only advice: where the system has no large pages it is ignored.
    ::madvise(start, used, MADV_HUGEPAGE);
    auto *pages = new LargePages{base, length};
    QImage image(start, size.width(), size.height(), qsizetype(bytesPerLine), format, releaseLargePages, pages);
    if (image.isNull())
        releaseLargePages(pages);
    return image;
}

QByteArray bitmapFileBytes(const QImage &picture)
{
    const QImage rgb = picture.format() == QImage::Format_RGB32 ? picture
                                                                 : picture.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width();
    const int h = rgb.height();
    const int stride = (w * 3 + 3) & ~3;
    const quint32 dataSize = quint32(stride) * quint32(h);
    QByteArray bytes(54 + qsizetype(dataSize), '\0');
    char *d = bytes.data();
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(54 + dataSize, d + 2);
    qToLittleEndian<quint32>(54, d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    qToLittleEndian<qint32>(w, d + 18);
    qToLittleEndian<qint32>(h, d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(24, d + 28);
    qToLittleEndian<quint32>(dataSize, d + 34);
    qToLittleEndian<qint32>(3780, d + 38);   // 96 dpi
    qToLittleEndian<qint32>(3780, d + 42);
    // Rows bottom-up, blue green red.
    for (int y = 0; y < h; ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        auto *dst = reinterpret_cast<uchar *>(d + 54 + qsizetype(stride) * (h - 1 - y));
        for (int x = 0; x < w; ++x, dst += 3) {
            dst[0] = uchar(qBlue(src[x]));
            dst[1] = uchar(qGreen(src[x]));
            dst[2] = uchar(qRed(src[x]));
        }
    }
    return bytes;
}

QImage flattenPicture(const QImage &picture, QRgb background)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return picture;
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(background);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}
