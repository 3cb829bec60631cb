/*
 * Builds a fixed-size about box whose labels and OK button sit at absolute positions inside a 382
 * by 183 client area. The constructor fills in the icon, title and version. applyTexts supplies
 * the caption, description and disclaimer, so those labels stay blank until it is called.
 * paintEvent draws a rule between the description and the disclaimer on top of the default
 * painting.
 */
#include "app/aboutdialog.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int ClientWidth = 382;
constexpr int ClientHeight = 183;

// Each label belongs to its parent, is aligned top left and wraps its words, so a longer text runs
// downward within the fixed geometry it is given.
QLabel *label(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(true);
    return l;
}

} // namespace

AboutDialog::AboutDialog(QWidget *transientFor, const QIcon &icon)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral(
        "QWidget { font-family: 'Liberation Sans', Arial, 'DejaVu Sans Condensed'; font-size: 11px; }"
        "QLabel#lblTitle { font-weight: bold; }"));
    setFixedSize(ClientWidth, ClientHeight);
    setWindowIcon(icon);

    m_iconLabel = label(this, "picIcon", QRect(16, 16, 32, 32));
    m_iconLabel->setPixmap(icon.pixmap(32, 32));
    m_titleLabel = label(this, "lblTitle", QRect(70, 16, 259, 16));
    m_titleLabel->setText(QStringLiteral("Marlune"));
    m_versionLabel = label(this, "lblVersion", QRect(70, 32, 259, 15));
    m_versionLabel->setText(versionText(MARLUNE_VERSION_MAJOR, MARLUNE_VERSION_MINOR, MARLUNE_VERSION_PATCH));
    m_descriptionLabel = label(this, "lblDescription", QRect(70, 56, 259, 54));
    m_disclaimerLabel = label(this, "lblDisclaimer", QRect(17, 127, 258, 55));

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("cmdOK"));
    m_okButton->setGeometry(283, 144, 84, 23);
    // Enter presses the default button; Escape rejects the dialog, which
    // closes it the same way.
    m_okButton->setDefault(true);
    m_okButton->setAutoDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    if (transientFor) {
        // winId() creates the native window now, so windowHandle() is non-null and the transient
        // parent can be set before the dialog is shown.
        winId();
        if (QWindow *own = windowHandle())
            own->setTransientParent(transientFor->window()->windowHandle());
    }
    // Centres the fixed size on the available area. For an area of (0,0,1920,1040) the centre is
    // (959,519), and subtracting (191,91) puts the top left at (768,428).
    if (QScreen *screen = transientFor ? transientFor->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(ClientWidth / 2, ClientHeight / 2));
}

QString AboutDialog::versionText(int major, int minor, int patch)
{
    return QStringLiteral("Version %1.%2%3").arg(major).arg(minor).arg(patch);
}

void AboutDialog::applyTexts(const QString &caption, const QString &description, const QString &disclaimer)
{
    setWindowTitle(caption);
    m_descriptionLabel->setText(description);
    m_disclaimerLabel->setText(disclaimer);
}

void AboutDialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // The etched rule between the description and the disclaimer.
    QPainter p(this);
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.drawLine(7, 120, 379, 120);
    // A white two-pixel band under the grey line, over the same x range from 7 to 379, gives the
    // rule its etched look.
    p.fillRect(QRect(7, 121, 373, 2), Qt::white);
}
