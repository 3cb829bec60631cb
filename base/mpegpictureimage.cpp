#include "base/mpegpicture.h"

#include "base/fileaccess.h"

#include <vector>

// The decoded planes as a picture, apart from the decoder: checking a boot
// logo needs no Qt Gui.

namespace {

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

int clampByte(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

// For each luma column (or row), the two chroma samples around it and the
// weight of the nearer, out of 4: a 2:1 subsampled chroma sample sits
// between its two luma samples, so it weighs 3/4 for both and its
// neighbour 1/4.
struct Taps
{
    std::vector<int> nearer;
    std::vector<int> farther;
};

Taps chromaTaps(int lumaCount, int chromaCount)
{
    Taps taps;
    taps.nearer.resize(size_t(lumaCount));
    taps.farther.resize(size_t(lumaCount));
    const bool subsampled = chromaCount < lumaCount;
    for (int i = 0; i < lumaCount; ++i) {
        if (!subsampled) {
            taps.nearer[size_t(i)] = taps.farther[size_t(i)] = qMin(i, chromaCount - 1);
            continue;
        }
        const int c = qMin(i / 2, chromaCount - 1);
        const int other = (i % 2 == 0) ? c - 1 : c + 1;
        taps.nearer[size_t(i)] = c;
        taps.farther[size_t(i)] = qBound(0, other, chromaCount - 1);
    }
    return taps;
}

} // namespace

QImage planesToImage(const MpegPlanes &planes)
{
    const int width = planes.size.width();
    const int height = planes.size.height();
    const int chromaWidth = planes.chromaSize.width();
    const int chromaHeight = planes.chromaSize.height();
    if (planes.isNull() || planes.chromaSize.isEmpty() || planes.y.size() < qsizetype(width) * height
        || planes.cb.size() < qsizetype(chromaWidth) * chromaHeight
        || planes.cr.size() < qsizetype(chromaWidth) * chromaHeight)
        return QImage();

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const Taps columns = chromaTaps(width, chromaWidth);
    const Taps rows = chromaTaps(height, chromaHeight);
    const int nearWeight = chromaHeight < height ? 3 : 4;
    const int nearColumnWeight = chromaWidth < width ? 3 : 4;
    const unsigned char *const luma = bytes(planes.y);
    const unsigned char *const cb = bytes(planes.cb);
    const unsigned char *const cr = bytes(planes.cr);
    // One chroma row at a time, interpolated between its two source rows
    // (x4), then per pixel between two columns (x16 in all).
    std::vector<int> cbRow(static_cast<size_t>(chromaWidth));
    std::vector<int> crRow(static_cast<size_t>(chromaWidth));
    for (int y = 0; y < height; ++y) {
        const qsizetype near = qsizetype(rows.nearer[size_t(y)]) * chromaWidth;
        const qsizetype far = qsizetype(rows.farther[size_t(y)]) * chromaWidth;
        for (int c = 0; c < chromaWidth; ++c) {
            cbRow[size_t(c)] = nearWeight * cb[near + c] + (4 - nearWeight) * cb[far + c];
            crRow[size_t(c)] = nearWeight * cr[near + c] + (4 - nearWeight) * cr[far + c];
        }
        const unsigned char *lumaRow = luma + qsizetype(y) * width;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t cn = size_t(columns.nearer[size_t(x)]);
            const size_t cf = size_t(columns.farther[size_t(x)]);
            const int u = nearColumnWeight * cbRow[cn] + (4 - nearColumnWeight) * cbRow[cf] - 128 * 16;
            const int v = nearColumnWeight * crRow[cn] + (4 - nearColumnWeight) * crRow[cf] - 128 * 16;
            // BT.601 video range in 16.16 fixed point; chroma still x16.
            const int l = (int(lumaRow[x]) - 16) * 76309 + (1 << 15);
            const int r = (l + ((104597 * v) >> 4)) >> 16;
            const int g = (l - ((25675 * u + 53279 * v) >> 4)) >> 16;
            const int b = (l + ((132201 * u) >> 4)) >> 16;
            out[x] = qRgb(clampByte(r), clampByte(g), clampByte(b));
        }
    }
    return image;
}

QImage decodeFirstPicture(const QString &path)
{
    if (path.isEmpty())
        return QImage();
    const std::optional<QByteArray> data = readFileHead(path, MpegFirstPictureMaxBytes);
    if (!data || data->isEmpty())
        return QImage();
    return planesToImage(decodeFirstPicturePlanes(*data));
}

QImage decodeFirstPicture(const QString &path, bool &complete)
{
    complete = false;
    if (path.isEmpty())
        return QImage();
    const std::optional<QByteArray> data = readFileHead(path, MpegFirstPictureMaxBytes);
    if (!data || data->isEmpty())
        return QImage();
    return decodeFirstPicture(*data, complete);
}

QImage decodeFirstPicture(const QByteArray &stream, bool &complete)
{
    complete = false;
    if (stream.isEmpty())
        return QImage();
    // The first bytes only, as from a file; not copied.
    const QByteArray first = stream.size() <= MpegFirstPictureMaxBytes
        ? stream
        : QByteArray::fromRawData(stream.constData(), MpegFirstPictureMaxBytes);
    const MpegPictureCheck check = decodeFirstPictureChecked(first);
    complete = check.complete;
    return planesToImage(check.planes);
}
