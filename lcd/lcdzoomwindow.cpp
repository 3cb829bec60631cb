#include "lcd/lcdzoomwindow.h"

#include "lcd/lcdlogo.h"
#include "lcd/lcdpicture.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

LcdZoomWindow::LcdZoomWindow(const LcdLogo &logo, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("LcdZoomWindow"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // 8x is larger than some screens; the rest scrolls.
    auto *scroll = new QScrollArea(this);
    scroll->setAlignment(Qt::AlignCenter);
    m_picture = new LcdPicture(logo, scroll);
    m_picture->setObjectName(QStringLiteral("ZoomPicture"));
    scroll->setWidget(m_picture);
    layout->addWidget(scroll, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("ZoomStatus"));
    layout->addWidget(m_status);
}

namespace {

// Around the picture: the margins, the scroll area's frame and the status
// line; around the window, the desktop's title bar and borders.
constexpr QSize Margins(24, 32);
constexpr QSize Decoration(16, 40);

QSize windowSize(int zoom, int statusHeight)
{
    return QSize(LcdLogo::Width * zoom + 4, LcdLogo::Height * zoom + 4) + Margins + QSize(0, statusHeight);
}

} // namespace

int LcdZoomWindow::largestZoomFitting(const QSize &room, int statusHeight)
{
    for (int zoom = 8; zoom > 2; --zoom) {
        const QSize needed = windowSize(zoom, statusHeight) + Decoration;
        if (needed.width() <= room.width() && needed.height() <= room.height())
            return zoom;
    }
    return 2;
}

QPoint LcdZoomWindow::placeBeside(const QRect &beside, const QSize &size, const QRect &available)
{
    const QSize outer = size + Decoration;
    int x = beside.right() + 1;
    if (x + outer.width() > available.right() + 1 && beside.left() - outer.width() >= available.left())
        x = beside.left() - outer.width();
    x = qBound(available.left(), x, qMax(available.left(), available.right() + 1 - outer.width()));
    const int y = qBound(available.top(), beside.top(), qMax(available.top(), available.bottom() + 1 - outer.height()));
    return QPoint(x, y);
}

void LcdZoomWindow::setZoom(int zoom)
{
    m_picture->setZoom(zoom);
    // As large as the picture needs; the page keeps the zoom to what fits
    // the screen, and scrolling is left for a screen smaller than 2x.
    const QSize wanted = windowSize(zoom, m_status->sizeHint().height());
    const QSize room = screen() ? screen()->availableGeometry().size() - Decoration : wanted;
    resize(wanted.boundedTo(room));
}

void LcdZoomWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (event->spontaneous())
        emit closedByUser();
}
