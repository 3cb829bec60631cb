#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <vector>

// The Neutrino palette logos: a RAW file of 720 x 576 palette indices
// behind a five-byte header, and a PAL file of 256 RGB entries.
namespace tessel {

constexpr int LogoWidth = 720;
constexpr int LogoHeight = 576;
constexpr int RawHeaderSize = 5;
constexpr int RawSize = RawHeaderSize + LogoWidth * LogoHeight;   // 414,725
constexpr int PalSize = 768;
// Width 720 and height 576 little-endian, then FF.
constexpr std::array<unsigned char, RawHeaderSize> RawHeader = {0xD0, 0x02, 0x40, 0x02, 0xFF};

// PAL file content: entry k is bytes 3k, 3k + 1, 3k + 2.
using PaletteTable = std::array<unsigned char, PalSize>;

// RAW file content, header included: pixel (x, y) is byte 5 + 720 y + x.
struct RawPicture
{
    std::vector<unsigned char> bytes = std::vector<unsigned char>(RawSize);
    unsigned char index(int x, int y) const { return bytes[RawHeaderSize + LogoWidth * y + x]; }
};

// Files are used as they stand: missing bytes read as 0, extra ones are cut.
PaletteTable paletteFromBytes(const QByteArray &bytes);
void rawFromBytes(const QByteArray &bytes, RawPicture &raw);

// A colour value: red in the lowest byte, then green, then blue, top byte 0.
using ColourValue = quint32;
ColourValue reversedColour(int b0, int b1, int b2);
ColourValue invertedColour(int b0, int b1, int b2);
// bytes[0] red, [1] green, [2] blue, [3] 0.
void splitColour(ColourValue colour, unsigned char bytes[4]);
ColourValue rgbToColour(QRgb rgb);
QRgb colourToRgb(ColourValue colour);

enum class ReadingMode { Normal, Reversed, Inverted };

// How entry k of the palette is drawn in a reading mode.
QRgb paletteColour(const PaletteTable &palette, int k, ReadingMode mode);

// The drawing log: Windows-1252, CR LF, the palette section and one line
// per pixel. Built in memory as the rows are drawn, written whole at the end.
class DrawLog
{
public:
    DrawLog(const QString &rawPath, const QString &palPath, const PaletteTable &palette);
    // Room for the lines of that many rows, so that a whole picture's log
    // (27 MB) is not copied as it grows.
    void reserveRows(int rows);
    void addRow(int y, const RawPicture &raw, const PaletteTable &palette);
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Draws the pair onto target (720 x 576, RGB32; made when null) row by
// row; log gets its lines as the rows are drawn; afterRow runs after each
// row (the window repaints that row and lets events through).
void drawLogo(const PaletteTable &palette, const RawPicture &raw, ReadingMode mode, QImage &target,
               DrawLog *log = nullptr, const std::function<void(int y)> &afterRow = {});

// The read-out under the mouse: "Farbe=0A FF 00  X=5   Y=120".
QString readoutText(QRgb colour, int x, int y);

// Text in Windows-1252; characters it lacks become "?".
QByteArray toCp1252(const QString &text);

} // namespace tessel
