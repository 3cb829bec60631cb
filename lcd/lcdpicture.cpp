#include "lcd/lcdpicture.h"

#include "lcd/lcdlogo.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

LcdPicture::LcdPicture(const LcdLogo &logo, QWidget *parent)
    : QFrame(parent)
    , m_logo(logo)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setCursor(Qt::CrossCursor);
    setFixedSize(LcdLogo::Width + 4, LcdLogo::Height + 4);
}

void LcdPicture::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), m_logo.toImage());
}

QPoint LcdPicture::logoPoint(const QPointF &pos) const
{
    const QPointF p = pos - QPointF(contentsRect().topLeft());
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

void LcdPicture::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = logoPoint(event->position());
    emit dotRequested(p.x(), p.y(), true);
}

void LcdPicture::mouseMoveEvent(QMouseEvent *event)
{
    // Left together with another button draws nothing.
    if (event->buttons() != Qt::LeftButton)
        return;
    const QPoint p = logoPoint(event->position());
    emit dotRequested(p.x(), p.y(), false);
}
