#include "lcd/lcdpicture.h"

#include "lcd/lcdlogo.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

LcdPicture::LcdPicture(const LcdLogo &logo, QWidget *parent, int zoom)
    : QFrame(parent)
    , m_logo(&logo)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setZoom(zoom);
}

void LcdPicture::setShownLogo(const LcdLogo &logo)
{
    m_logo = &logo;
    update();
}

void LcdPicture::setZoom(int zoom)
{
    m_zoom = qBound(1, zoom, 8);
    setFixedSize(LcdLogo::Width * m_zoom + 4, LcdLogo::Height * m_zoom + 4);
    update();
}

void LcdPicture::setGrid(bool on)
{
    m_grid = on;
    update();
}

void LcdPicture::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    // Built in screen pixels: every logo pixel a whole block of them, so
    // nothing is smoothed, whatever the screen's scale factor.
    QPainter painter(this);
    const int density = qMax(1, qRound(painter.paintEngine()->paintDevice()->devicePixelRatioF()));
    QImage image = m_logo->toImage(m_zoom * density, m_grid && m_zoom >= 4);
    image.setDevicePixelRatio(density);
    painter.drawImage(contentsRect().topLeft(), image);
}

QPoint LcdPicture::logoPoint(const QPointF &pos) const
{
    const QPointF p = (pos - QPointF(contentsRect().topLeft())) / m_zoom;
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

void LcdPicture::reportHover(const QPoint &p)
{
    const bool inside = p.x() >= 0 && p.x() < LcdLogo::Width && p.y() >= 0 && p.y() < LcdLogo::Height;
    emit hovered(inside ? p.x() : -1, inside ? p.y() : -1);
}

void LcdPicture::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = logoPoint(event->position());
    emit pressed(p.x(), p.y());
}

void LcdPicture::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = logoPoint(event->position());
    reportHover(p);
    if (event->buttons() != Qt::NoButton)
        emit moved(p.x(), p.y(), event->buttons());
}

void LcdPicture::mouseReleaseEvent(QMouseEvent *event)
{
    emit released(event->buttons());
}

void LcdPicture::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    emit hovered(-1, -1);
}

void LcdPicture::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QFrame::wheelEvent(event);
        return;
    }
    // One step per notch; finer wheels add up to a notch.
    m_wheelAngle += event->angleDelta().y();
    const int steps = m_wheelAngle / 120;
    m_wheelAngle -= steps * 120;
    if (steps != 0)
        emit zoomStepped(steps);
    event->accept();
}
