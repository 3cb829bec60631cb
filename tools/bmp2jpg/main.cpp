// bmp2jpg [-Qquality] INPUT OUTPUT
// Converts a Windows bitmap into a baseline JPEG. The input is recognised
// by its content: Marlune hands over "bmplogo.tmp".
#include "tools/bmp2jpg/bitmapheader.h"
#include "tools/bmp2jpg/jpegwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QStringList>

#include <FreeImage.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "bmp2jpg: %s\n", qPrintable(message));
    return 1;
}

// Qt's limit for one decoded picture, in MB: the largest bitmap the header
// check lets through, at 4 bytes a pixel.
constexpr int kAllocationLimitMB = int(kMaxBitmapPixels * 4 / (1024 * 1024)) + 1;

// Qt reads the common bitmaps; FreeImage also knows OS/2 and a few rarer
// variants. Anything that neither calls a bitmap is refused, and so is
// every header claiming a size no boot logo has, before either decoder
// allocates for it.
QImage readBitmap(const QString &path, QString &error)
{
    // Only a regular file: a FIFO would block the pipeline for good.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        error = QStringLiteral("not a regular file");
        return QImage();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return QImage();
    }
    const QByteArray head = file.read(64);
    file.close();
    BitmapHeader header;
    std::string problem;
    if (!checkBitmapHeader(reinterpret_cast<const unsigned char *>(head.constData()), size_t(head.size()), header,
                           problem)) {
        error = QString::fromStdString(problem);
        return QImage();
    }

    QImageReader reader(path, "bmp");
    const QImage read = reader.read();
    if (!read.isNull())
        return read;
    error = reader.errorString();

    const QByteArray name = QFile::encodeName(path);
    if (FreeImage_GetFileType(name.constData(), 0) != FIF_BMP)
        return QImage();
    FIBITMAP *loaded = FreeImage_Load(FIF_BMP, name.constData(), 0);
    FIBITMAP *rgb = loaded ? FreeImage_ConvertTo24Bits(loaded) : nullptr;
    FreeImage_Unload(loaded);
    if (!rgb) {
        error = QStringLiteral("unreadable Windows bitmap");
        return QImage();
    }
    const int width = int(FreeImage_GetWidth(rgb));
    const int height = int(FreeImage_GetHeight(rgb));
    // FreeImage read the size the header claims; the check stands for it.
    QImage image(width, height, QImage::Format_RGB888);
    if (width != header.width || height != header.height || image.isNull()) {
        FreeImage_Unload(rgb);
        error = image.isNull() ? QStringLiteral("not enough memory for a %1 x %2 picture").arg(width).arg(height)
                               : QStringLiteral("unreadable Windows bitmap");
        return QImage();
    }
    for (int y = 0; y < height; ++y) {
        // FreeImage keeps rows bottom-up, pixels in its own byte order.
        const BYTE *from = FreeImage_GetScanLine(rgb, height - 1 - y);
        uchar *to = image.scanLine(y);
        if (!from) {
            FreeImage_Unload(rgb);
            error = QStringLiteral("unreadable Windows bitmap");
            return QImage();
        }
        for (int x = 0; x < width; ++x, from += 3, to += 3) {
            to[0] = from[FI_RGBA_RED];
            to[1] = from[FI_RGBA_GREEN];
            to[2] = from[FI_RGBA_BLUE];
        }
    }
    FreeImage_Unload(rgb);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    int quality = 75;
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("-Q"), Qt::CaseInsensitive)) {
            bool ok = false;
            quality = arg.mid(2).toInt(&ok);
            if (!ok || quality < 1 || quality > 100)
                return fail(QStringLiteral("bad quality \"%1\": -Q takes 1 to 100").arg(arg));
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            return fail(QStringLiteral("unknown option \"%1\"").arg(arg));
        } else {
            files << arg;
        }
    }
    if (files.size() != 2)
        return fail(QStringLiteral("usage: bmp2jpg [-Qquality] INPUT OUTPUT"));
    // Past a file-size limit, a failed write with its reason rather than
    // death by signal.
    std::signal(SIGXFSZ, SIG_IGN);
    QImageReader::setAllocationLimit(kAllocationLimitMB);

    QString error;
    const QImage image = readBitmap(files[0], error);
    if (image.isNull())
        return fail(files[0] + QStringLiteral(": ") + error);

    QByteArray jpeg;
    if (!writeJpeg(image, quality, jpeg, error))
        return fail(files[1] + QStringLiteral(": ") + error);

    // Unbuffered and flushed before the commit: an error of the last
    // write (a full disk) must keep the old file rather than replace it
    // with a short one, and the system's reason is kept for the message.
    QSaveFile out(files[1]);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(jpeg) != jpeg.size() || !out.flush()
        || !out.commit()) {
        const int code = errno;
        QString reason = out.errorString();
        if (code && (reason.isEmpty() || reason == QLatin1String("Unknown error")))
            reason = QString::fromLocal8Bit(std::strerror(code));
        out.cancelWriting();
        return fail(files[1] + QStringLiteral(": ") + reason);
    }
    return 0;
}
