/*
 * Tells from an image's header alone whether it is too large to decode. A QImageReader over a
 * read-only buffer gives its size and pixel format. From these the decoded memory is estimated and
 * checked against the side, pixel and allocation limits.
 */
#include "base/systemreason.h"

#include "base/fileaccess.h"
#include "base/texts.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

// Apart from localisedReason: it asks Qt Gui's readers, which a transfer
// never needs.
QString pictureTooLargeReason(const QByteArray &bytes, const Texts &texts)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid())
        return QString();
    const QImage::Format format = reader.imageFormat();
    // A 16-bit PNG decodes at 8 bytes a pixel.
    const int depth = format == QImage::Format_Invalid ? 32 : QImage(1, 1, format).depth();
    const qint64 pixels = qint64(size.width()) * size.height();
    // At least 4 bytes a pixel, in whole megabytes: 8000 by 8000 at 32 bits gives 256,000,000
    // bytes, which is 244 MB.
    const qint64 megabytes = pixels * qMax(depth, 32) / 8 >> 20;
    // Zero means Qt sets no allocation limit.
    const int limit = QImageReader::allocationLimit();
    if (size.width() <= PictureMaxSide && size.height() <= PictureMaxSide && pixels <= PictureMaxPixels
        && (limit == 0 || megabytes < limit))
        return QString();
    return texts.catalogueText(10655).replace(QStringLiteral("%1"), QString::number(size.width()))
        .replace(QStringLiteral("%2"), QString::number(size.height()));
}
