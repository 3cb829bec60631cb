#include "bootlogo/bootlogopage.h"

#include "bootlogo/mediaplayer.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

BootLogoPage::BootLogoPage(QWidget *parent)
    : QWidget(parent)
{
    const struct { int number; const char *caption; int y; } buttons[] = {
        {11, "Logo laden", 8},
        {12, "Logo Download (FTP)", 40},
        {13, "Logo Upload (FTP)", 72},
        {14, "Logo speichern (M1V)", 104},
    };
    for (const auto &b : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QStringLiteral("Command%1").arg(b.number));
        button->setGeometry(0, b.y, 129, 25);
        button->setAutoDefault(false);
        m_commands[b.number] = button;
    }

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
}

QPushButton *BootLogoPage::command(int number) const
{
    const auto it = m_commands.find(number);
    return it == m_commands.end() ? nullptr : it->second;
}

void BootLogoPage::setStatusText(const QString &text)
{
    m_label1->setText(text);
    m_label1->repaint();
}
