#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>

// The 120 x 64 front-panel logo. Every pixel is black or white; a colour
// counts as black when R + 256 G + 65536 B is at most 127.
class LcdLogo
{
public:
    static constexpr int Width = 120;
    static constexpr int Height = 64;
    static constexpr int RawSize = Width * Height;

    LcdLogo() { clear(); }

    static bool isBlack(QRgb colour)
    {
        return qRed(colour) + 256 * qGreen(colour) + 65536 * qBlue(colour) <= 127;
    }

    bool isBlack(int x, int y) const { return m_black[index(x, y)]; }
    void setPixel(int x, int y, bool black) { m_black[index(x, y)] = black; }
    // Both corners included; parts outside the logo are dropped.
    void fillRect(const QRect &rect, bool black);
    void fill(bool black) { m_black.fill(black); }
    void clear() { fill(false); }

    // A dot of the pen: one pixel, or a disc three pixels across.
    void dot(int x, int y, bool black, int penWidth);
    // The pen's dot at every pixel of the straight line between the two
    // points, both ends included, so that a stroke has no gaps.
    void line(int x0, int y0, int x1, int y1, bool black, int penWidth);
    // Ink of the mask (any pixel darker than mid-grey) in the colour, the
    // mask's top-left corner at topLeft; parts outside the logo are dropped.
    void stamp(const QImage &mask, const QPoint &topLeft, bool black);
    void invert();
    // New (x, y) is old (x, 63 - y).
    void mirrorTopBottom();
    // New (x, y) is old (119 - x, y).
    void mirrorLeftRight();
    // Rows 48 to 63 black.
    void paintStatusBar();

    // 7680 bytes, row by row: 0xFF white, 0x00 black.
    QByteArray toRaw() const;
    // White first, then as many pixels as there are bytes; bit 7 set is white.
    void loadRaw(const QByteArray &bytes);
    // Black background, the picture stretched to 120 x 64 over it, then the
    // black test on every pixel.
    void importPicture(const QImage &picture);
    // For photographs: the picture smoothly scaled to 120 x 64, then its
    // brightness dithered to black and white (Floyd-Steinberg), so grey
    // becomes a pattern instead of all white.
    void importPictureDithered(const QImage &picture);
    // More than two colours: a photograph or a drawing with shades.
    static bool hasShades(const QImage &picture);

    QImage toImage() const;
    // Each logo pixel a scale x scale block of one colour, nothing smoothed.
    // With grid, the first row and column of every block is grey, a line
    // between the pixels.
    QImage toImage(int scale, bool grid = false) const;
    // The same for the logo pixels in pixels only (clipped to the logo).
    QImage toImage(int scale, bool grid, const QRect &pixels) const;
    bool operator==(const LcdLogo &other) const { return m_black == other.m_black; }

private:
    static int index(int x, int y) { return y * Width + x; }

    std::array<bool, RawSize> m_black;
};
