/*
 * Draws two fixed 720 x 576 RGB888 pictures for encoder tests: a smooth, logo-like one and one of
 * pure noise.
 */
#include "support/testpictures.h"

#include <QLinearGradient>
#include <QPainter>

#include <random>

namespace testpictures {

QImage logo()
{
    // The gradient fill covers every pixel, so the uninitialised buffer of the new image never
    // shows.
    QImage image(720, 576, QImage::Format_RGB888);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 720, 576);
    sky.setColorAt(0, QColor(0, 30, 120));
    sky.setColorAt(1, QColor(230, 140, 20));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 220, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(180, 200), 110, 110);
    p.setBrush(QColor(200, 0, 40));
    p.drawRect(400, 120, 220, 140);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(90);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 330, 720, 150), Qt::AlignCenter, QStringLiteral("DBOX2"));
    return image;
}

QImage noise()
{
    // A fixed seed makes the noise identical on every run, so encoder results stay reproducible.
    std::mt19937 random(1);
    QImage image(720, 576, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLine(y);
        // RGB888 uses three bytes per pixel, so width * 3 bytes cover each visible row exactly.
        for (int i = 0; i < image.width() * 3; ++i)
            row[i] = uchar(random());
    }
    return image;
}

} // namespace testpictures
