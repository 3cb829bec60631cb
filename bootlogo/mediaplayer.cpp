#include "bootlogo/mediaplayer.h"

#include "bootlogo/mpegpicture.h"

#include <QPainter>

MediaPlayer::MediaPlayer(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MediaPlayer::setFileName(const QString &path)
{
    m_fileName = path;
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_picture);
}
