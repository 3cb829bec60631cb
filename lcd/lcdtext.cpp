/*
 * Turns a font family and size into a hard-edged pixel font, draws a line of text in it on a white
 * canvas, then cuts the canvas to the bounding box of its dark pixels and forces each kept pixel
 * to pure black or white.
 */
#include "lcd/lcdtext.h"

#include <QFontMetrics>
#include <QPainter>

QFont lcdTextFont(const QString &family, int pixelSize)
{
    QFont font(family);
    // A size of zero or less becomes 1.
    font.setPixelSize(qMax(1, pixelSize));
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QImage renderLcdText(const QString &text, const QFont &font)
{
    if (text.isEmpty())
        return {};
    QFont plain = font;
    // The anti-aliasing flags are added to whatever strategy the given font already has, so a font
    // not made by lcdTextFont is drawn hard-edged too.
    plain.setStyleStrategy(QFont::StyleStrategy(plain.styleStrategy() | QFont::NoAntialias | QFont::NoSubpixelAntialias));
    const QFontMetrics metrics(plain);
    // Room for glyphs that reach beyond their advance (italics, overhangs).
    const int margin = metrics.height();
    QImage canvas(metrics.horizontalAdvance(text) + 2 * margin, metrics.height() + 2 * margin,
                  QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(plain);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(margin, margin + metrics.ascent()), text);
    }
    // Any pixel darker than mid-grey is ink; the rest is paper.
    int left = canvas.width(), top = canvas.height(), right = -1, bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qGray(line[x]) < 128) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    // No dark pixel anywhere, as for text of spaces only.
    if (right < 0)
        return {};
    // For example, ink in columns 12 to 20 and rows 9 to 25 gives a 9 x 17 image.
    QImage ink(right - left + 1, bottom - top + 1, QImage::Format_RGB32);
    for (int y = top; y <= bottom; ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        QRgb *to = reinterpret_cast<QRgb *>(ink.scanLine(y - top));
        for (int x = left; x <= right; ++x)
            to[x - left] = qGray(from[x]) < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return ink;
}
