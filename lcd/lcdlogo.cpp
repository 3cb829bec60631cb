/*
 * Holds the logo as 7680 booleans, row by row at index y * 120 + x, true for black. setPixel does
 * no bounds check, so every drawing routine here clips before it calls setPixel. Pictures come in
 * either by a hard threshold or by dithering. The logo goes out as RAW bytes, as a plain image or
 * as an enlarged image with a grid.
 */
#include "lcd/lcdlogo.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

void LcdLogo::fillRect(const QRect &rect, bool black)
{
    // The rectangle is clipped first; an empty result has its bottom above its top, so nothing is
    // filled.
    const QRect r = rect.intersected(QRect(0, 0, Width, Height));
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            setPixel(x, y, black);
}

void LcdLogo::dot(int x, int y, bool black, int penWidth)
{
    // A width of 1 or less draws a single pixel; any larger width draws the five-pixel disc.
    if (penWidth <= 1) {
        if (x >= 0 && x < Width && y >= 0 && y < Height)
            setPixel(x, y, black);
        return;
    }
    // A disc three pixels across: the centre and its four neighbours.
    static constexpr int offsets[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto &o : offsets) {
        const int px = x + o[0];
        const int py = y + o[1];
        // Each of the five pixels is clipped on its own, so a disc at the edge keeps its inside
        // part.
        if (px >= 0 && px < Width && py >= 0 && py < Height)
            setPixel(px, py, black);
    }
}

void LcdLogo::line(int x0, int y0, int x1, int y1, bool black, int penWidth)
{
    // Bresenham: one pixel per step along the longer axis.
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    // Worked example from (0,0) to (3,1): dx is 3, dy is -1 and error starts at 2, so the dots
    // fall on (0,0), (1,0), (2,1) and (3,1).
    for (;;) {
        dot(x0, y0, black, penWidth);
        if (x0 == x1 && y0 == y1)
            return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void LcdLogo::stamp(const QImage &mask, const QPoint &topLeft, bool black)
{
    // Each mask pixel is compared after conversion to grey, so a coloured mask leaves ink wherever
    // its grey value is below 128.
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    for (int my = 0; my < grey.height(); ++my) {
        const int y = topLeft.y() + my;
        if (y < 0 || y >= Height)
            continue;
        const uchar *line = grey.constScanLine(my);
        for (int mx = 0; mx < grey.width(); ++mx) {
            const int x = topLeft.x() + mx;
            if (x >= 0 && x < Width && line[mx] < 128)
                setPixel(x, y, black);
        }
    }
}

void LcdLogo::invert()
{
    for (bool &b : m_black)
        b = !b;
}

void LcdLogo::mirrorTopBottom()
{
    // There are 32 row pairs: row 0 swaps with row 63, and row 31 with row 32.
    for (int y = 0; y < Height / 2; ++y)
        for (int x = 0; x < Width; ++x)
            std::swap(m_black[index(x, y)], m_black[index(x, Height - 1 - y)]);
}

void LcdLogo::mirrorLeftRight()
{
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width / 2; ++x)
            std::swap(m_black[index(x, y)], m_black[index(Width - 1 - x, y)]);
}

void LcdLogo::paintStatusBar()
{
    fillRect(QRect(QPoint(0, 48), QPoint(Width - 1, Height - 1)), true);
}

QByteArray LcdLogo::toRaw() const
{
    QByteArray bytes(RawSize, '\0');
    // Black is written as 0x00 and white as 0xFF, and loadRaw reads both back unchanged because
    // only bit 7 decides.
    for (int i = 0; i < RawSize; ++i)
        bytes[i] = m_black[i] ? char(0x00) : char(0xFF);
    return bytes;
}

void LcdLogo::loadRaw(const QByteArray &bytes)
{
    // Clearing first leaves white every pixel a short file does not reach: 100 bytes set only the
    // first 100 pixels of row 0.
    clear();
    const int n = int(qMin<qsizetype>(bytes.size(), RawSize));
    for (int i = 0; i < n; ++i)
        m_black[i] = (static_cast<unsigned char>(bytes.at(i)) & 0x80) == 0;
}

void LcdLogo::importPicture(const QImage &picture)
{
    QImage scratch(Width, Height, QImage::Format_RGB32);
    scratch.fill(Qt::black);
    {
        // Stretched independently in width and height; transparent parts
        // leave the black background visible.
        QPainter painter(&scratch);
        painter.drawImage(QRect(0, 0, Width, Height), picture);
    }
    for (int y = 0; y < Height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(scratch.constScanLine(y));
        // Each pixel goes through isBlack(QRgb). With its weights, only a colour with zero green,
        // zero blue and red at most 127 counts as black.
        for (int x = 0; x < Width; ++x)
            setPixel(x, y, isBlack(line[x]));
    }
}

void LcdLogo::importPictureDithered(const QImage &picture)
{
    QImage scratch(Width, Height, QImage::Format_RGB32);
    scratch.fill(Qt::black);
    {
        QPainter painter(&scratch);
        // Smooth scaling gives the in-between greys that the dithering turns into patterns.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, Width, Height), picture);
    }
    // Brightness 0..255 (ITU-R BT.601 weights); each pixel's error is
    // passed on 7/16 right, 3/16 down left, 5/16 down, 1/16 down right.
    std::vector<float> light(size_t(Width) * Height);
    for (int y = 0; y < Height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(scratch.constScanLine(y));
        for (int x = 0; x < Width; ++x)
            light[size_t(index(x, y))] = 0.299f * qRed(line[x]) + 0.587f * qGreen(line[x]) + 0.114f * qBlue(line[x]);
    }
    // Pixels are visited left to right and top to bottom, so error only ever flows to pixels not
    // yet decided.
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const float old = light[size_t(index(x, y))];
            const bool black = old < 128.0f;
            setPixel(x, y, black);
            // Worked example: brightness 100 turns black with error 100, so the right neighbour
            // gains 43.75 and the pixel below gains 31.25; brightness 200 turns white with error
            // -55.
            const float error = old - (black ? 0.0f : 255.0f);
            const auto spread = [&](int dx, int dy, float weight) {
                // Error that would go off the left, right or bottom edge is dropped; dy is never
                // negative, so no top check is needed.
                if (x + dx >= 0 && x + dx < Width && y + dy < Height)
                    light[size_t(index(x + dx, y + dy))] += error * weight;
            };
            spread(1, 0, 7.0f / 16);
            spread(-1, 1, 3.0f / 16);
            spread(0, 1, 5.0f / 16);
            spread(1, 1, 1.0f / 16);
        }
    }
}

bool LcdLogo::hasShades(const QImage &picture)
{
    // Stops at the third distinct colour; an empty picture, or one with only one or two colours,
    // gives false.
    QRgb first = 0;
    QRgb second = 0;
    int found = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (found > 0 && c == first)
                continue;
            if (found > 1 && c == second)
                continue;
            if (++found == 1)
                first = c;
            else if (found == 2)
                second = c;
            else
                return true;
        }
    return false;
}

QImage LcdLogo::toImage() const
{
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Width; ++x)
            line[x] = isBlack(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return image;
}

QImage LcdLogo::toImage(int scale, bool grid) const
{
    return toImage(scale, grid, QRect(0, 0, Width, Height));
}

QImage LcdLogo::toImage(int scale, bool grid, const QRect &pixels) const
{
    scale = std::max(scale, 1);
    const QRect area = pixels.intersected(QRect(0, 0, Width, Height));
    // A rectangle wholly outside the logo gives a null image.
    if (area.isEmpty())
        return {};
    const int width = area.width() * scale;
    QImage image(width, area.height() * scale, QImage::Format_RGB32);
    constexpr QRgb black = qRgb(0, 0, 0);
    constexpr QRgb white = qRgb(255, 255, 255);
    constexpr QRgb gridOnWhite = qRgb(176, 176, 176);
    constexpr QRgb gridOnBlack = qRgb(80, 80, 80);
    for (int row = 0; row < area.height(); ++row) {
        const int y = area.top() + row;
        // One image line per logo row is built; the block's other lines are copies.
        QRgb *first = reinterpret_cast<QRgb *>(image.scanLine(row * scale));
        for (int column = 0; column < area.width(); ++column) {
            const bool b = isBlack(area.left() + column, y);
            QRgb *block = first + column * scale;
            std::fill(block, block + scale, b ? black : white);
            // The block's first pixel gets the grid grey, so every line copied below starts with a
            // grid pixel; together these form the block's left column.
            if (grid)
                block[0] = b ? gridOnBlack : gridOnWhite;
        }
        // Each copy takes the row's full width: at scale 4 over 120 columns, that is 480 pixels
        // per line.
        for (int r = 1; r < scale; ++r)
            std::memcpy(image.scanLine(row * scale + r), first, size_t(width) * sizeof(QRgb));
        // After the copies, only the first line is overwritten in grid grey, which forms the
        // block's top row; at scale 1 every pixel ends up as one of the two grid greys.
        if (grid) {
            for (int column = 0; column < area.width(); ++column)
                std::fill(first + column * scale, first + (column + 1) * scale,
                          isBlack(area.left() + column, y) ? gridOnBlack : gridOnWhite);
        }
    }
    return image;
}
