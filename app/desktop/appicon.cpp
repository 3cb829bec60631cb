#include "app/desktop/appicon.h"

#include <QPainter>
#include <QPainterPath>

// Both icons are laid out on a 256 x 256 grid, the viewBox of the SVG files.

namespace {

QImage canvas(int size, QPainter &painter)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 256.0, size / 256.0);
    painter.setPen(Qt::NoPen);
    return image;
}

} // namespace

// The front of the receiver: its LCD with a crescent moon, two keys and the
// power light.
QImage drawMarluneIcon(int size)
{
    QPainter p;
    QImage image = canvas(size, p);

    p.setBrush(QColor(0x22, 0x32, 0x4a));
    p.drawRoundedRect(QRectF(16, 16, 224, 224), 40, 40);

    p.setPen(QPen(QColor(0x0f, 0x1a, 0x28), 6));
    p.setBrush(QColor(0x9f, 0xc8, 0x7a));
    p.drawRoundedRect(QRectF(36, 64, 184, 98), 8, 8);
    p.setPen(Qt::NoPen);

    // The crescent: the lit disc minus a disc of the LCD's colour.
    p.setBrush(QColor(0x1b, 0x2a, 0x12));
    p.drawEllipse(QPointF(120, 113), 36, 36);
    p.setBrush(QColor(0x9f, 0xc8, 0x7a));
    p.drawEllipse(QPointF(138, 102), 32, 32);

    p.setBrush(QColor(0x4a, 0x5d, 0x78));
    p.drawRoundedRect(QRectF(44, 186, 44, 18), 6, 6);
    p.drawRoundedRect(QRectF(100, 186, 44, 18), 6, 6);
    p.setBrush(QColor(0xe6, 0x39, 0x46));
    p.drawEllipse(QPointF(200, 195), 11, 11);

    p.end();
    return image;
}

// Nine tiles of a palette: Tessel's RAW and PAL logos.
QImage drawTesselIcon(int size)
{
    static const QRgb tiles[9] = {
        0xffe63946, 0xfff4a261, 0xffe9c46a,
        0xff2a9d8f, 0xfff1faee, 0xff457b9d,
        0xff8ecae6, 0xff6a4c93, 0xff90be6d,
    };
    QPainter p;
    QImage image = canvas(size, p);

    p.setBrush(QColor(0x2b, 0x2d, 0x42));
    p.drawRoundedRect(QRectF(16, 16, 224, 224), 40, 40);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            p.setBrush(QColor::fromRgb(tiles[row * 3 + column]));
            p.drawRoundedRect(QRectF(44 + column * 62, 44 + row * 62, 52, 52), 8, 8);
        }

    p.end();
    return image;
}
