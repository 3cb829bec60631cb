#pragma once

#include <QWidget>

class LcdLogo;
class LcdPicture;
class QLabel;

// The logo enlarged in a window of its own, beside the LCD page: the same
// logo, the same tools, every change shown in both at once.
class LcdZoomWindow : public QWidget
{
    Q_OBJECT

public:
    LcdZoomWindow(const LcdLogo &logo, QWidget *parent);

    LcdPicture *picture() const { return m_picture; }
    QLabel *statusLine() const { return m_status; }
    void setZoom(int zoom);

signals:
    // The user closed the window.
    void closedByUser();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    LcdPicture *m_picture;
    QLabel *m_status;
};
