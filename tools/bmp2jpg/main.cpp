// bmp2jpg [-Qquality] INPUT OUTPUT
// Converts a Windows bitmap into a baseline JPEG. The input is recognised
// by its content: Marlune hands over "bmplogo.tmp".
#include "tools/bmp2jpg/jpegwriter.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QStringList>

#include <FreeImage.h>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "bmp2jpg: %s\n", qPrintable(message));
    return 1;
}

// Qt reads the common bitmaps; FreeImage also knows OS/2 and a few rarer
// variants. Anything that neither calls a bitmap is refused.
QImage readBitmap(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return QImage();
    }
    const QByteArray magic = file.read(2);
    file.close();

    if (magic == "BM") {
        QImageReader reader(path, "bmp");
        const QImage image = reader.read();
        if (!image.isNull())
            return image;
        error = reader.errorString();
    }

    const QByteArray name = QFile::encodeName(path);
    if (FreeImage_GetFileType(name.constData(), 0) != FIF_BMP) {
        if (error.isEmpty())
            error = QStringLiteral("not a Windows bitmap");
        return QImage();
    }
    FIBITMAP *loaded = FreeImage_Load(FIF_BMP, name.constData(), 0);
    FIBITMAP *rgb = loaded ? FreeImage_ConvertTo24Bits(loaded) : nullptr;
    FreeImage_Unload(loaded);
    if (!rgb) {
        error = QStringLiteral("unreadable Windows bitmap");
        return QImage();
    }
    const int width = int(FreeImage_GetWidth(rgb));
    const int height = int(FreeImage_GetHeight(rgb));
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        // FreeImage keeps rows bottom-up, pixels in its own byte order.
        const BYTE *from = FreeImage_GetScanLine(rgb, height - 1 - y);
        uchar *to = image.scanLine(y);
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

    QString error;
    const QImage image = readBitmap(files[0], error);
    if (image.isNull())
        return fail(files[0] + QStringLiteral(": ") + error);

    QByteArray jpeg;
    if (!writeJpeg(image, quality, jpeg, error))
        return fail(files[1] + QStringLiteral(": ") + error);

    QSaveFile out(files[1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size() || !out.commit())
        return fail(files[1] + QStringLiteral(": ") + out.errorString());
    return 0;
}
