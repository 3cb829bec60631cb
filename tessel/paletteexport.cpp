/*
 * Turns a picture into a PAL table and a RAW byte block in two row-by-row passes, then writes the
 * two files as a pair. The first pass gives each new 24-bit colour the next palette entry, found
 * through ColourIndex, and gives up as soon as a colour would need a 257th entry. The second pass
 * runs only after the first succeeds; it copies the header and stores one entry number per pixel.
 * Both passes report each finished row through the optional ExportProgress callbacks.
 */
#include "tessel/paletteexport.h"

#include "base/fileaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessel {

namespace {

// Colour -> palette index, in place of searching 256 entries per pixel.
class ColourIndex
{
public:
    // Empty marks a free slot. It can never equal a stored colour, because callers mask every
    // colour to 24 bits.
    ColourIndex() { m_keys.fill(Empty); }

    int find(quint32 colour) const
    {
        // Linear probing that wraps through Mask. At most 256 of the 1024 slots are ever used, so
        // some slot is always Empty and a miss ends the loop.
        for (quint32 slot = hash(colour);; slot = (slot + 1) & Mask) {
            if (m_keys[slot] == colour)
                return m_values[slot];
            if (m_keys[slot] == Empty)
                return -1;
        }
    }

    void add(quint32 colour, int index)
    {
        quint32 slot = hash(colour);
        // There is no duplicate check: buildPaletteExport adds a colour only after find has missed
        // it.
        while (m_keys[slot] != Empty)
            slot = (slot + 1) & Mask;
        m_keys[slot] = colour;
        // Entry numbers run from 0 to 255, so they fit in a byte.
        m_values[slot] = quint8(index);
    }

private:
    static constexpr quint32 Size = 1024;   // at most 256 used
    static constexpr quint32 Mask = Size - 1;
    static constexpr quint32 Empty = 0xFFFFFFFFu;
    // Shifting right by 22 keeps the top 10 of the 32 product bits, a slot from 0 to 1023 that
    // needs no mask.
    static quint32 hash(quint32 colour) { return (colour * 2654435761u) >> 22; }

    std::array<quint32, Size> m_keys;
    std::array<quint8, Size> m_values{};
};

} // namespace

PaletteExport buildPaletteExport(const QImage &source, const ExportProgress &progress)
{
    // Scan lines are read below as QRgb words, so any other format is converted to RGB32 first.
    const QImage picture = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                               ? source
                               : source.convertToFormat(QImage::Format_RGB32);
    PaletteExport result;
    std::copy(RawHeader.begin(), RawHeader.end(), result.raw.bytes.begin());
    ColourIndex index;
    // Black that first shows up after the first pixel finds an entry not
    // filled yet (still 0, 0, 0) and is not added.
    bool blackInFreeEntry = false;
    // Only the part inside the logo size is scanned; a larger picture is cropped at the right and
    // bottom.
    const int width = std::min(picture.width(), LogoWidth);
    const int height = std::min(picture.height(), LogoHeight);

    // This starts above every 24-bit colour, so the first pixel is always looked up; after that, a
    // run of equal pixels costs one comparison each.
    quint32 last = 0xFFFFFFFFu;
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Alpha is dropped, so colours that differ only in alpha share an entry.
            const quint32 c = line[x] & 0xFFFFFFu;
            if (c == last)
                continue;
            last = c;
            // With count 0 the lookup is skipped, so the first pixel always gets entry 0, black
            // included.
            if (result.count == 0 || index.find(c) < 0) {
                if (c == 0 && result.count > 0 && result.count < 256) {
                    blackInFreeEntry = true;
                    continue;
                }
                // The table is full and this colour is new: the result stays not ok, and the RAW
                // pass never runs.
                if (result.count == 256)
                    return result;
                index.add(c, result.count);
                result.palette[3 * result.count] = quint8(qRed(c));
                result.palette[3 * result.count + 1] = quint8(qGreen(c));
                result.palette[3 * result.count + 2] = quint8(qBlue(c));
                ++result.count;
            }
        }
        if (progress.paletteRow)
            progress.paletteRow(result.count);
    }
    // Black took a free entry that a later colour has filled since: it
    // would have no entry left, so it is the 257th colour.
    if (blackInFreeEntry && result.count == 256 && index.find(0) < 0)
        return result;

    // Black without an entry of its own uses the first unfilled entry, which is still 0, 0, 0
    // because the palette starts zeroed. For example, with 12 colours and black not first,
    // blackIndex is 12.
    const int blackIndex = index.find(0) >= 0 ? index.find(0) : result.count;
    int p = RawHeaderSize;
    for (int y = 0; y < LogoHeight; ++y) {
        // Rows below the picture and columns past its width read as black, so a smaller picture is
        // padded with black.
        const auto *line = y < height ? reinterpret_cast<const QRgb *>(picture.constScanLine(y)) : nullptr;
        quint32 lastColour = 0xFFFFFFFFu;
        int lastIndex = 0;
        for (int x = 0; x < LogoWidth; ++x, ++p) {
            const quint32 c = line && x < width ? line[x] & 0xFFFFFFu : 0;
            // The entry is looked up again only when the colour changes within a row; lastColour
            // starts afresh on each row.
            if (c != lastColour) {
                lastColour = c;
                const int found = index.find(c);
                lastIndex = found >= 0 ? found : blackIndex;
            }
            result.raw.bytes[p] = quint8(lastIndex);
        }
        if (progress.rawRow)
            progress.rawRow(p);
    }
    result.ok = true;
    return result;
}

QString palettePassStatus(int count)
{
    return QStringLiteral("Erzeuge PAL... %1 %2").arg(count).arg(count == 1 ? QStringLiteral("Farbe") : QStringLiteral("Farben"));
}

QString rawPassStatus(int p)
{
    return QStringLiteral("Erzeuge RAW... %1 Pixel").arg(p);
}

QString exportAbortText()
{
    return QStringLiteral("Abbruch des Vorgangs!\r\n\r\nEs sind nicht mehr als 256 Farben in der PAL Datei möglich!");
}

bool writePalRawPair(const PaletteExport &pair, const QString &palPath, const QString &rawPath, QString *error)
{
    QString reason;
    // What the PAL file held, to put back if the RAW file cannot be written:
    // half a pair would not match the other half.
    const bool palExisted = QFileInfo::exists(palPath);
    // The old PAL content is read before anything is written, so it can be put back if the RAW
    // write fails.
    const std::optional<QByteArray> oldPal = palExisted ? readFileHead(palPath, 64 * 1024 * 1024) : std::nullopt;
    const QByteArray pal(reinterpret_cast<const char *>(pair.palette.data()), PalSize);
    if (!writeFileAtomic(palPath, pal, &reason)) {
        if (error)
            *error = QDir::toNativeSeparators(palPath) + QStringLiteral(": ") + reason;
        return false;
    }
    const QByteArray raw(reinterpret_cast<const char *>(pair.raw.bytes.data()), RawSize);
    if (!writeFileAtomic(rawPath, raw, &reason)) {
        // Undoes the PAL write: the old bytes are written back, or the new file is removed if
        // there was none before.
        if (oldPal)
            writeFileAtomic(palPath, *oldPal);
        else if (!palExisted)
            QFile::remove(palPath);
        if (error)
            *error = QDir::toNativeSeparators(rawPath) + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}

} // namespace tessel
