/*
 * Previews the first picture decoded from a file, painted on black and stretched to fill the
 * widget, with the scaled copy kept until the size or the picture changes.
 */
#include "bootlogo/mediaplayer.h"

#include "base/mpegpicture.h"

#include <QPaintEngine>
#include <QPainter>

MediaPlayer::MediaPlayer(QWidget *parent)
    : QWidget(parent)
{
    // Every paint fills the whole rectangle, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MediaPlayer::setFileName(const QString &path)
{
    m_fileName = path;
    // Decoded once here, not on every paint.
    m_picture = decodeFirstPicture(path);
    update();
}

void MediaPlayer::setHeightTwips(int twips)
{
    resize(width(), qRound(double(twips) / TwipsPerPixel));
}

void MediaPlayer::setWidthTwips(int twips)
{
    resize(qRound(double(twips) / TwipsPerPixel), height());
}

void MediaPlayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_picture.isNull())
        return;
    // Reduced once, straight to the screen's own pixels: on a dense screen
    // the preview is not enlarged again from a smaller copy.
    const int density = qMax(1, qRound(painter.paintEngine()->paintDevice()->devicePixelRatioF()));
    const QSize pixels = size() * density;
    // At density 2, a widget of 210 x 167 is scaled to 420 x 334.
    if (m_shown.size() != pixels || m_shownFrom != m_picture.cacheKey()) {
        m_shown = m_picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_shownFrom = m_picture.cacheKey();
    }
    m_shown.setDevicePixelRatio(density);
    painter.drawImage(QPoint(0, 0), m_shown);
}
