/*
 * Turns the bytes of a PAL and a RAW file into tables, converts palette entries to screen colours
 * in three reading modes, and draws the RAW indices through the palette into a 720 x 576 image row
 * by row. While drawing, an optional DrawLog collects its text and an optional callback runs after
 * each row. toCp1252 encodes the log's paths and German text.
 */
#include "tessel/neutrinologo.h"

#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tessel {

PaletteTable paletteFromBytes(const QByteArray &bytes)
{
    PaletteTable palette{};
    // Entries past the end of a short file stay 0.
    std::memcpy(palette.data(), bytes.constData(), std::min<size_t>(bytes.size(), palette.size()));
    return palette;
}

void rawFromBytes(const QByteArray &bytes, RawPicture &raw)
{
    // Only the bytes the file lacks are cleared: a RAW file is nearly half a
    // megabyte, copied and cleared at every load.
    const size_t given = std::min<size_t>(bytes.size(), raw.bytes.size());
    std::memcpy(raw.bytes.data(), bytes.constData(), given);
    std::memset(raw.bytes.data() + given, 0, raw.bytes.size() - given);
}

// b0 lands in the blue byte and b2 in red, so entry (10, 20, 30) is drawn as red 30, green 20,
// blue 10.
ColourValue reversedColour(int b0, int b1, int b2)
{
    return ColourValue(b0) * 65536u + ColourValue(b1) * 256u + ColourValue(b2);
}

// Each byte is subtracted from 255 in its own place: (10, 20, 30) becomes (245, 235, 225).
ColourValue invertedColour(int b0, int b1, int b2)
{
    return ColourValue(255 - b0) + ColourValue(255 - b1) * 256u + ColourValue(255 - b2) * 65536u;
}

void splitColour(ColourValue colour, unsigned char bytes[4])
{
    bytes[0] = colour & 0xFF;
    bytes[1] = (colour >> 8) & 0xFF;
    bytes[2] = (colour >> 16) & 0xFF;
    bytes[3] = 0;
}

ColourValue rgbToColour(QRgb rgb)
{
    return ColourValue(qRed(rgb)) + ColourValue(qGreen(rgb)) * 256u + ColourValue(qBlue(rgb)) * 65536u;
}

QRgb colourToRgb(ColourValue colour)
{
    unsigned char b[4];
    splitColour(colour, b);
    return qRgb(b[0], b[1], b[2]);
}

QRgb paletteColour(const PaletteTable &palette, int k, ReadingMode mode)
{
    const int b0 = palette[3 * k];
    const int b1 = palette[3 * k + 1];
    const int b2 = palette[3 * k + 2];
    switch (mode) {
    case ReadingMode::Reversed: return colourToRgb(reversedColour(b0, b1, b2));
    case ReadingMode::Inverted: return colourToRgb(invertedColour(b0, b1, b2));
    case ReadingMode::Normal: break;
    }
    return qRgb(b0, b1, b2);
}

namespace {

// Appending numbers by hand: the log has 414,720 lines of seven numbers.
struct LineWriter
{
    QByteArray &out;
    void text(const char *s) { out.append(s, qsizetype(std::strlen(s))); }
    void number(unsigned value)
    {
        // Twelve chars hold the ten digits of any 32-bit unsigned value; to_chars writes no
        // terminator, so only the digits up to end are appended.
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end - digits);
    }
    void endLine() { out.append("\r\n", 2); }
};

// One line per pixel, the longest being
// "Pos(RAW)=414724\tFarbe(PAL)=256\tX=719\tY=575\tR=255\tG=255\tB=255\r\n".
constexpr int LongestPixelLine = 66;

} // namespace

DrawLog::DrawLog(const QString &rawPath, const QString &palPath, const PaletteTable &palette)
{
    LineWriter w{m_bytes};
    w.text("Log"); w.endLine();
    w.text("---"); w.endLine();
    w.endLine();
    w.text("RAW Datei:"); m_bytes.append(toCp1252(rawPath)); w.endLine();
    w.text("PAL Datei:"); m_bytes.append(toCp1252(palPath)); w.endLine();
    w.endLine();
    w.text("RGB Werte aus PAL Datei"); w.endLine();
    w.endLine();
    for (int k = 0; k < 256; ++k) {
        const unsigned n = unsigned(k) + 1;
        // Entries are numbered from 1; one-digit numbers get an extra space.
        w.text(n <= 9 ? "Farbe  " : "Farbe ");
        w.number(n);
        w.text("\tR="); w.number(palette[3 * k]);
        w.text("\tG="); w.number(palette[3 * k + 1]);
        w.text("\tB="); w.number(palette[3 * k + 2]);
        w.endLine();
    }
    w.endLine();
    m_bytes.append(toCp1252(QStringLiteral("Gezeichnete RGB Werte für RAW Datei")));
    w.endLine();
    w.endLine();
}

void DrawLog::reserveRows(int rows)
{
    // An upper bound: 720 lines of at most 66 bytes per row, 27,371,520 bytes for all 576 rows.
    m_bytes.reserve(m_bytes.size() + qsizetype(LogoWidth) * rows * LongestPixelLine);
}

void DrawLog::addRow(int y, const RawPicture &raw, const PaletteTable &palette)
{
    LineWriter w{m_bytes};
    // Byte offset of the row's first pixel in the RAW file; row 1 starts at 725, and the picture's
    // last pixel is at 414,724.
    unsigned p = unsigned(RawHeaderSize + LogoWidth * y);
    for (int x = 0; x < LogoWidth; ++x, ++p) {
        const int k = raw.bytes[p];
        w.text("Pos(RAW)="); w.number(p);
        w.text("\tFarbe(PAL)="); w.number(unsigned(k) + 1);
        w.text("\tX="); w.number(unsigned(x));
        w.text("\tY="); w.number(unsigned(y));
        w.text("\tR="); w.number(palette[3 * k]);
        w.text("\tG="); w.number(palette[3 * k + 1]);
        w.text("\tB="); w.number(palette[3 * k + 2]);
        w.endLine();
    }
}

void drawLogo(const PaletteTable &palette, const RawPicture &raw, ReadingMode mode, QImage &target,
               DrawLog *log, const std::function<void(int y)> &afterRow)
{
    // A target of another size or format is replaced, so the image passed in always ends up 720 x
    // 576 in RGB32.
    if (target.size() != QSize(LogoWidth, LogoHeight) || target.format() != QImage::Format_RGB32)
        target = QImage(LogoWidth, LogoHeight, QImage::Format_RGB32);
    target.fill(Qt::black);
    // All 256 colours are worked out once, so each pixel is a table lookup; a byte index cannot
    // leave the table.
    QRgb colours[256];
    for (int k = 0; k < 256; ++k)
        colours[k] = paletteColour(palette, k, mode);
    if (log)
        log->reserveRows(LogoHeight);
    for (int y = 0; y < LogoHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(target.scanLine(y));
        const unsigned char *indices = raw.bytes.data() + RawHeaderSize + LogoWidth * y;
        for (int x = 0; x < LogoWidth; ++x)
            line[x] = colours[indices[x]];
        // The log lines for a row are written before afterRow runs for it.
        if (log)
            log->addRow(y, raw, palette);
        if (afterRow)
            afterRow(y);
    }
}

QString readoutText(QRgb colour, int x, int y)
{
    unsigned char b[4];
    splitColour(rgbToColour(colour), b);
    const auto hex = [](unsigned char v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
    return QStringLiteral("Farbe=") + hex(b[0]) + u' ' + hex(b[1]) + u' ' + hex(b[2])
           + QStringLiteral("  X=") + QString::number(x).leftJustified(3) + QStringLiteral(" Y=")
           + QString::number(y).leftJustified(3);
}

QByteArray toCp1252(const QString &text)
{
    // Windows-1252 differs from Latin-1 only in 0x80 to 0x9F.
    static const char16_t high[32] = {
        0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
        0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
    };
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A surrogate pair is one character beyond the Basic Multilingual Plane and becomes a
        // single "?"; a lone surrogate falls through and becomes "?" as well.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append('?');   // one mark per character, not per half
            ++i;
            continue;
        }
        // ASCII and 0xA0 to 0xFF have the same codes in both.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(char(c));
            continue;
        }
        // Position i in the table holds the character written as 0x80 + i; characters not there,
        // the C1 controls 0x80 to 0x9F among them, become "?".
        const auto *found = std::find(std::begin(high), std::end(high), c);
        out.append(c != 0 && found != std::end(high) ? char(0x80 + (found - std::begin(high))) : '?');
    }
    return out;
}

} // namespace tessel
