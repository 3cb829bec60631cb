#include "base/fileaccess.h"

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

bool openRegularFile(QFile &file, const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno == ENOENT ? QStringLiteral("no such file") : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("not a regular file");
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString atomicWriteTarget(const QString &path, QString *error)
{
    QByteArray target = QFile::encodeName(path);
    // As many links as the system itself follows before it gives up.
    for (int links = 0; links < 40; ++links) {
        struct stat info;
        // Missing: made new; any other reason shows when writing.
        if (target.isEmpty() || ::lstat(target.constData(), &info) != 0 || S_ISREG(info.st_mode))
            return QFile::decodeName(target);
        const char *kind = S_ISFIFO(info.st_mode)                          ? "a FIFO"
                           : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                           : S_ISSOCK(info.st_mode)                         ? "a socket"
                           : S_ISDIR(info.st_mode)                          ? "a folder"
                                                                            : nullptr;
        if (kind || !S_ISLNK(info.st_mode)) {
            if (error)
                *error = QStringLiteral("%1, not a regular file: nothing written")
                             .arg(QLatin1String(kind ? kind : "something"));
            return {};
        }
        QByteArray link(qsizetype(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(target.constData(), link.data(), size_t(link.size()));
        if (n < 0) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
        link.truncate(n);
        if (!link.startsWith('/'))
            link.prepend(target.left(target.lastIndexOf('/') + 1));
        target = link;
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(ELOOP));
    return {};
}

namespace {

// fill writes the whole content into the open file; false (its reason in
// the file's errorString() unless it sets error itself) aborts the write.
bool writeThrough(const QString &path, QString *error, bool directWriteFallback, bool ownerOnly,
                  const std::function<bool(QSaveFile &, QString *)> &fill)
{
    const QString target = atomicWriteTarget(path, error);
    if (target.isEmpty())
        return false;
    QSaveFile file(target);
    file.setDirectWriteFallback(directWriteFallback);
    const bool opened = file.open(QIODevice::WriteOnly);
    // Narrowed on the open file, before a byte is in it: QSaveFile copies
    // the rights of a file it replaces. A file written in place that
    // belongs to someone else keeps its rights, as any direct write would.
    if (opened && ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // commit() in Qt 6.4 does not notice a buffered write that failed
    // (full disk, file-size limit), so flush before it.
    QString reason;
    if (!opened || !fill(file, &reason) || !flushFile(file)) {
        if (error)
            *error = reason.isEmpty() ? file.errorString() : reason;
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

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error, bool directWriteFallback,
                bool ownerOnly)
{
    return writeThrough(path, error, directWriteFallback, ownerOnly, [&bytes](QSaveFile &file, QString *) {
        return writeAllBytes(file, bytes.constData(), bytes.size());
    });
}

} // namespace

bool writeFileAtomic(const QString &path, const QByteArray &bytes, QString *error, bool directWriteFallback)
{
    return writeWhole(path, bytes, error, directWriteFallback, false);
}

bool writePrivateFileAtomic(const QString &path, const QByteArray &bytes, QString *error, bool directWriteFallback)
{
    return writeWhole(path, bytes, error, directWriteFallback, true);
}

bool File_copy(const QString &source, const QString &target, QString *error)
{
    QFile in;
    QString reason;
    if (!openRegularFile(in, source, &reason)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(source, reason);
        return false;
    }
    // In pieces: a boot logo shown where it lies may be any MPEG file.
    return writeThrough(target, error, false, false, [&in](QSaveFile &out, QString *failure) {
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(chunk.data(), chunk.size());
            if (n < 0) {
                *failure = in.errorString();
                return false;
            }
            if (n == 0)
                return true;
            if (!writeAllBytes(out, chunk.constData(), n))
                return false;
        }
    });
}

bool writeAllBytes(QFileDevice &file, const char *data, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const qint64 n = file.write(data + done, size - done);
        if (n <= 0) {
            // What a cut-short flush inside write() left is tried once more.
            flushFile(file);
            return false;
        }
        done += n;
    }
    return true;
}

bool flushFile(QFileDevice &file)
{
    for (qint64 left = file.bytesToWrite();;) {
        if (file.flush())
            return true;
        const qint64 now = file.bytesToWrite();
        if (now == 0 || now >= left)
            return false;
        left = now;
    }
}

void removeIfPresent(const QString &path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<QByteArray> readFileHead(const QString &path, qint64 maxBytes, QString *error)
{
    QFile file;
    if (!openRegularFile(file, path, error))
        return std::nullopt;
    QByteArray bytes = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

bool OpenedFile::open(const QString &path, QString *error)
{
    m_bytes.clear();
    m_atEnd = false;
    m_error.clear();
    if (!openRegularFile(m_file, path, &m_error)) {
        if (error)
            *error = m_error;
        return false;
    }
    m_size = m_file.size();
    return true;
}

QByteArray OpenedFile::head(qint64 maxBytes)
{
    if (!m_atEnd && m_bytes.size() < maxBytes && m_file.isOpen()) {
        // In pieces into room for what the file holds: a read of the most
        // that may be asked would take that much memory first.
        m_bytes.reserve(qMin(maxBytes, qMax(m_size, m_bytes.size())));
        constexpr qint64 Piece = 1 << 20;
        while (m_bytes.size() < maxBytes) {
            const qsizetype have = m_bytes.size();
            const qint64 want = qMin(Piece, maxBytes - have);
            m_bytes.resize(have + want);
            const qint64 got = m_file.read(m_bytes.data() + have, want);
            if (got < 0) {
                m_error = m_file.errorString();
                m_bytes.clear();
                m_atEnd = true;
                m_file.close();
                return {};
            }
            m_bytes.resize(have + got);
            if (got < want) {
                m_atEnd = true;
                break;
            }
        }
    }
    // Shared, not copied, when all that was read is asked for.
    return m_bytes.size() <= maxBytes ? m_bytes : m_bytes.left(maxBytes);
}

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
