#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace tessel {

// logoSurface: the 720 x 576 drawing surface. It holds its picture and
// repaints it itself; the read-out reads this picture, not the screen.
class LogoSurface : public QWidget
{
    Q_OBJECT
public:
    explicit LogoSurface(QWidget *parent = nullptr);

    QImage &image() { return m_image; }
    const QImage &image() const { return m_image; }
    void setImage(const QImage &image);
    void clear();

    std::function<void(QPoint)> mouseMoved;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QImage m_image;
};

} // namespace tessel
