#include "bootlogo/bootlogopage.h"

#include "bootlogo/mediaplayer.h"
#include "ui/droprouter.h"
#include "base/texts.h"
#include "box/logotransfers.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

BootLogoPage::BootLogoPage(const TransferContext &transfers, const BootLogoContext &boot, QWidget *parent)
    : TabPage(boot.texts, parent)
    , m_transfers(transfers)
{
    // Logo laden, Logo Download (FTP), Logo Upload (FTP), Logo speichern (M1V).
    const struct { int number; int textId; int y; } buttons[] = {
        {11, 10022, 8},
        {12, 10023, 40},
        {13, 10024, 72},
        {14, 10025, 104},
    };
    for (const auto &b : buttons)
        addCommand(b.number, b.textId, QRect(0, b.y, 129, 25));
    m_loader = std::make_unique<BootLogoLoader>(boot, *this);
    connect(command(11), &QPushButton::clicked, this, [this] { Command11(); });
    connect(command(14), &QPushButton::clicked, this, [this] { Command14(); });

    m_frame3 = new QGroupBox(QStringLiteral("Bit/s (bei Enkodierung)"), this);
    m_frame3->setObjectName(QStringLiteral("Frame3"));
    m_frame3->setGeometry(0, 136, 129, 41);
    m_text1 = new QLineEdit(QStringLiteral("10000000"), m_frame3);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(8, 16, 113, 19);
    m_text1->setMaxLength(8);

    // Label3 lies under the preview and takes drops on its uncovered rim.
    m_label3 = new QLabel(QStringLiteral("Label3"), this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setGeometry(152, 8, 217, 169);
    m_label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_mediaPlayer1 = new MediaPlayer(this);
    m_mediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    m_mediaPlayer1->setGeometry(152, 8, 210, 167);

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(152, 178, 273, 15);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    m_label1->setFont(font);

    connect(command(12), &QPushButton::clicked, this, [this] { FB_download(m_transfers, BootLogoPreview_of(*this)); });
    connect(command(13), &QPushButton::clicked, this, [this] { FB_upload(m_transfers, BootLogoPreview_of(*this)); });
}

void BootLogoPage::applyTexts()
{
    applyCommandTexts();
    m_frame3->setTitle(m_texts.Text_load(10040));
}

void BootLogoPage::setControlsEnabled(bool enabled)
{
    setCommandsEnabled(enabled);
    m_frame3->setEnabled(enabled);
    m_text1->setEnabled(enabled);
    m_mediaPlayer1->setEnabled(enabled);
}

void BootLogoPage::installDrops(const FileAction &fileOpen, QSet<const QWidget *> &blockers)
{
    // Pictures dropped here are opened by content like any other file; the
    // preview itself takes no drops.
    blockers.insert(m_mediaPlayer1);
    DropRouter::install(this, fileOpen, &blockers);
    for (int k = 11; k <= 14; ++k)
        DropRouter::install(command(k), fileOpen);
    for (QWidget *w : std::initializer_list<QWidget *>{m_frame3, m_text1, m_label1, m_label3})
        DropRouter::install(w, fileOpen);
}

void BootLogoPage::Player_reset()
{
    m_mediaPlayer1->reset();
}

void BootLogoPage::Player_show(const QString &path)
{
    m_mediaPlayer1->setFileName(path);
    m_mediaPlayer1->setHeightTwips(2565);
    m_mediaPlayer1->setWidthTwips(3206);
}

QString BootLogoPage::currentLogo() const
{
    return m_mediaPlayer1->fileName();
}

QString BootLogoPage::bitRateText() const
{
    return m_text1->text();
}

void BootLogoPage::setBitRateText(const QString &text)
{
    m_text1->setText(text);
}

void BootLogoPage::setStatusText(const QString &text)
{
    m_label1->setText(text);
    m_label1->repaint();
}
