/*
 * Shows its own image, black at first, repainting only damaged parts, and passes every mouse move,
 * buttons held or not, to mouseMoved when that callback is set.
 */
#include "tessel/logosurface.h"

#include "tessel/neutrinologo.h"

#include <QMouseEvent>
#include <QPainter>

namespace tessel {

LogoSurface::LogoSurface(QWidget *parent)
    : QWidget(parent), m_image(LogoWidth, LogoHeight, QImage::Format_RGB32)
{
    m_image.fill(Qt::black);
    setFixedSize(LogoWidth, LogoHeight);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LogoSurface::setImage(const QImage &image)
{
    m_image = image.convertToFormat(QImage::Format_RGB32);
    update();
}

void LogoSurface::clear()
{
    m_image.fill(Qt::black);
    update();
}

void LogoSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    // Widget and image coordinates coincide, so the damaged rectangle is copied from the same
    // place in the image.
    painter.drawImage(area.topLeft(), m_image, area);
}

void LogoSurface::mouseMoveEvent(QMouseEvent *event)
{
    if (mouseMoved)
        mouseMoved(event->position().toPoint());
}

} // namespace tessel
