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

    // The largest zoom (2 to 8) whose window fits whole into room, the
    // screen's free area; 2 where none does. statusHeight: the status line's.
    static int largestZoomFitting(const QSize &room, int statusHeight);
    // Where a window of size goes: to the right of the main window's frame
    // beside, or else to its left, always within the screen's free area.
    static QPoint placeBeside(const QRect &beside, const QSize &size, const QRect &available);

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
