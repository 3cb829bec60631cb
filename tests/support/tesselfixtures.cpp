/*
 * Builds Tessel fixtures in memory: 720 x 576 pictures, lists of distinct colours, RAW index
 * streams and BMP file bytes. Nothing here touches the disk; callers write the bytes out where a
 * file is needed.
 */
#include "support/tesselfixtures.h"

#include <QBuffer>
#include <QtEndian>

namespace tesselfixtures {

QImage cycling(const QList<QRgb> &colours)
{
    // i counts pixels row by row over the whole picture, so a list of 300 colours wraps mid-row:
    // pixel 720 gets colours[120].
    QImage image(720, 576, QImage::Format_RGB32);
    int i = 0;
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 720; ++x, ++i)
            image.setPixel(x, y, colours.at(i % colours.size()));
    return image;
}

QList<QRgb> distinctColours(int n)
{
    QList<QRgb> colours;
    for (int i = 0; i < n; ++i)
        colours << qRgb(1 + i % 250, 7 + i / 250, 3);
    return colours;
}

QByteArray rawBytes(const QByteArray &indices, const QByteArray &header)
{
    QByteArray bytes = header;
    // indices must not be empty, since each pixel takes byte i modulo its size.
    for (int i = 0; i < 720 * 576; ++i)
        bytes.append(indices.at(i % indices.size()));
    return bytes;
}

QByteArray bitmapFile(int width, int height, int bitCount, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    if (bitCount == 8) {
        // Qt writes few colours with 4 bits; a short run of others keeps 8.
        for (int x = 0; x < 20 && x < width; ++x)
            image.setPixel(width / 3 + x, height - 1, qRgb(x, 2 * x, 3 * x));
    }
    if (bitCount == 1)
        image = image.convertToFormat(QImage::Format_Mono);
    else if (bitCount <= 8)
        image = image.convertToFormat(QImage::Format_Indexed8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    // Offset 28 is where the BMP info header stores bits per pixel, after the 14-byte file header
    // and the width, height and planes fields.
    if (bitCount == 32) {
        // Qt writes 1, 8 or 24 bits; the header's bit count is all the check reads.
        qToLittleEndian<quint16>(quint16(bitCount), bytes.data() + 28);
    }
    return bytes;
}

} // namespace tesselfixtures
