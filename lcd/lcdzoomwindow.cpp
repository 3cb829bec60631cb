#include "lcd/lcdzoomwindow.h"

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

void LcdZoomWindow::setZoom(int zoom)
{
    m_picture->setZoom(zoom);
    // As large as the picture needs, no larger than the screen allows.
    const QSize wanted = m_picture->size() + QSize(24, 24 + m_status->sizeHint().height() + 8);
    const QSize room = screen() ? screen()->availableGeometry().size() * 9 / 10 : wanted;
    resize(wanted.boundedTo(room));
}

void LcdZoomWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (event->spontaneous())
        emit closedByUser();
}
