#pragma once

#include <QFrame>

class LcdLogo;

// Picture1: shows the logo one screen pixel per LCD pixel inside a sunken
// two-pixel border and reports where the pen touches it.
class LcdPicture : public QFrame
{
    Q_OBJECT

public:
    explicit LcdPicture(const LcdLogo &logo, QWidget *parent = nullptr);

signals:
    // A press of any button, or a move with the left button alone held;
    // x and y are logo pixels and may lie outside the logo while dragging.
    void dotRequested(int x, int y, bool pressed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint logoPoint(const QPointF &pos) const;

    const LcdLogo &m_logo;
};
