/*
 * Shows an LcdLogo in a sunken frame at a zoom of 1 to 8, building only the logo pixels a repaint
 * covers, and turns mouse and wheel input into logo pixels and signals. It keeps a pointer to the
 * logo last given, so that logo must outlive the widget or be replaced through setShownLogo.
 * Presses, drags and hovers arrive as logo coordinates, and Ctrl+wheel arrives as zoom steps.
 */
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
    // The 4 is the 2-pixel frame line on each side, so at zoom 3 the widget is Width*3+4 wide.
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
    QPainter painter(this);
    // Built in screen pixels: every logo pixel a whole block of them, so
    // nothing is smoothed, whatever the screen's scale factor. Only the
    // blocks that need painting are built.
    const int density = qMax(1, qRound(painter.paintEngine()->paintDevice()->devicePixelRatioF()));
    const QRect dirty = event->rect().translated(-contentsRect().topLeft());
    // Contents pixels divided by the zoom give logo pixels: at zoom 4, contents x 5 to 13 covers
    // logo pixels 1 to 3.
    const QRect pixels(QPoint(dirty.left() / m_zoom, dirty.top() / m_zoom),
                       QPoint(dirty.right() / m_zoom, dirty.bottom() / m_zoom));
    // The grid is drawn only from zoom 4 up.
    QImage image = m_logo->toImage(m_zoom * density, m_grid && m_zoom >= 4, pixels);
    if (image.isNull())
        return;
    image.setDevicePixelRatio(density);
    const QRect shown = pixels.intersected(QRect(0, 0, LcdLogo::Width, LcdLogo::Height));
    painter.setClipRect(contentsRect());
    // The image begins at the first logo pixel inside the logo, so it is placed there rather than
    // at the dirty rectangle's corner.
    painter.drawImage(contentsRect().topLeft() + shown.topLeft() * m_zoom, image);
}

void LcdPicture::repaintPixels(const QRect &pixels)
{
    const QRect shown = pixels.intersected(QRect(0, 0, LcdLogo::Width, LcdLogo::Height));
    // Paints at once instead of queueing an update.
    if (!shown.isEmpty())
        repaint(QRect(contentsRect().topLeft() + shown.topLeft() * m_zoom, shown.size() * m_zoom));
}

QPoint LcdPicture::logoPoint(const QPointF &pos) const
{
    const QPointF p = (pos - QPointF(contentsRect().topLeft())) / m_zoom;
    // Floor, not truncation, so a point half a pixel left of the logo gives -1 rather than 0.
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
    // Two deltas of 60 add to 120 and give one step; a delta of -250 gives -2 steps and keeps -10.
    const int steps = m_wheelAngle / 120;
    m_wheelAngle -= steps * 120;
    if (steps != 0)
        emit zoomStepped(steps);
    event->accept();
}
