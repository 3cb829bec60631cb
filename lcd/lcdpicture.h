#pragma once

#include <QFrame>

class LcdLogo;

// logoPicture: shows the logo inside a sunken two-pixel border, each logo
// pixel a block of zoom x zoom window units (at 1 one unit, as designed),
// drawn in whole screen pixels on a screen of any density, and reports
// where the pen touches it in logo pixels.
class LcdPicture : public QFrame
{
    Q_OBJECT

public:
    explicit LcdPicture(const LcdLogo &logo, QWidget *parent = nullptr, int zoom = 1);

    // What is shown: the logo, or a preview of it (the text tool's).
    void setShownLogo(const LcdLogo &logo);
    int zoom() const { return m_zoom; }
    void setZoom(int zoom);
    // Lines between the pixels; drawn only from 4x on.
    void setGrid(bool on);
    bool grid() const { return m_grid; }
    // The logo pixel under a point of this widget; outside the logo while
    // dragging beyond it.
    QPoint logoPoint(const QPointF &pos) const;
    // Repaints at once only the blocks of these logo pixels.
    void repaintPixels(const QRect &pixels);

signals:
    // A press of any button; x and y are logo pixels.
    void pressed(int x, int y);
    // A move with buttons held; draws only with the left button alone.
    void moved(int x, int y, Qt::MouseButtons buttons);
    // A button released; buttons are those still held.
    void released(Qt::MouseButtons buttons);
    // The logo pixel under the pointer, or (-1, -1) when it is off the logo.
    void hovered(int x, int y);
    // Ctrl + wheel: steps up (positive) or down.
    void zoomStepped(int steps);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void reportHover(const QPoint &p);

    const LcdLogo *m_logo;
    int m_zoom = 1;
    bool m_grid = false;
    int m_wheelAngle = 0;
};
