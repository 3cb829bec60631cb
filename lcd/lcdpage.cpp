#include "lcd/lcdpage.h"

#include "dialogs/droprouter.h"
#include "dialogs/dialogfolders.h"
#include "dialogs/fileboxes.h"
#include "dialogs/shell.h"
#include "dialogs/systemreason.h"
#include "lcd/lcdfile.h"
#include "lcd/lcdpicture.h"
#include "transfer/logotransfers.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QEvent>
#include <QUrl>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

QString nulFilter(const QString &description, const QString &pattern)
{
    return description + QChar(0) + pattern + QChar(0) + QChar(0);
}

QRadioButton *addOption(QWidget *frame, int x, int y)
{
    // As wide as the round button only; the label beside it carries the word.
    auto *option = new QRadioButton(frame);
    option->setGeometry(x, y, 16, 16);
    return option;
}

} // namespace

LcdPage::LcdPage(Shell &shell, QWidget *parent)
    : TabPage(shell, parent)
{
    addButton(1, QStringLiteral("Logo laden"), 0, 8);
    addButton(9, QStringLiteral("Logo Download (FTP)"), 0, 40);
    addButton(10, QStringLiteral("Logo Upload (FTP)"), 0, 72);
    addButton(4, QStringLiteral("Logo speichern (RAW)"), 0, 104);
    addButton(5, QStringLiteral("Logo speichern (BMP)"), 0, 136);
    addButton(7, QStringLiteral("horizontal spiegeln"), 296, 8);
    addButton(8, QStringLiteral("vertikal spiegeln"), 296, 40);
    addButton(2, QStringLiteral("Logo invertieren"), 296, 72);
    addButton(6, QStringLiteral("Statuszeile zeichnen"), 296, 104);
    addButton(3, QStringLiteral("Anzeige löschen"), 296, 136);

    m_picture1 = new LcdPicture(m_logo, this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->move(152, 8);
    connect(m_picture1, &LcdPicture::dotRequested, this, [this](int x, int y, bool) { drawDot(x, y); });

    m_frame1 = new QGroupBox(QStringLiteral("Linienstärke"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(152, 80, 121, 41);
    m_frame2 = new QGroupBox(QStringLiteral("Farbe"), this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_frame2->setGeometry(152, 120, 121, 41);

    auto *widths = new QButtonGroup(this);
    auto *colours = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        m_option1[i] = addOption(m_frame1, 8 + 56 * i, 16);
        m_option2[i] = addOption(m_frame2, 8 + 56 * i, 16);
        widths->addButton(m_option1[i], i);
        colours->addButton(m_option2[i], i);
    }
    m_option1[0]->setChecked(true);
    m_option2[0]->setChecked(true);
    connect(widths, &QButtonGroup::idClicked, this, [this](int i) { m_penWidth = i == 1 ? 3 : 1; });

    const struct { int number; QGroupBox *frame; int x; const char *text; } labels[] = {
        {4, m_frame1, 24, "normal"}, {5, m_frame1, 80, "fett"},
        {6, m_frame2, 24, "schwarz"}, {7, m_frame2, 80, "weiss"},
    };
    for (const auto &l : labels) {
        auto *label = new QLabel(QString::fromUtf8(l.text), l.frame);
        label->setObjectName(QStringLiteral("Label%1").arg(l.number));
        label->setGeometry(l.x, 16, l.x == 24 ? 40 : 38, 16);
        // A click on the word selects its option, as the user expects.
        label->setBuddy(l.x == 24 ? (l.frame == m_frame1 ? m_option1[0] : m_option2[0])
                                  : (l.frame == m_frame1 ? m_option1[1] : m_option2[1]));
        m_labels[l.number] = label;
    }

    // The maker's home page, opened in the default browser.
    auto *link = new QLabel(QString::fromUtf8(MARLUNE_HOME_PAGE), this);
    link->setObjectName(QStringLiteral("Label2"));
    link->setGeometry(8, 168, 113, 17);
    link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline; font-size: 12px;"));
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
    m_labels[2] = link;

    connect(command(1), &QPushButton::clicked, this, &LcdPage::Command1_Click);
    connect(command(2), &QPushButton::clicked, this, &LcdPage::Command2_Click);
    connect(command(3), &QPushButton::clicked, this, &LcdPage::Command3_Click);
    connect(command(4), &QPushButton::clicked, this, &LcdPage::Command4_Click);
    connect(command(5), &QPushButton::clicked, this, &LcdPage::Command5_Click);
    connect(command(6), &QPushButton::clicked, this, &LcdPage::Command6_Click);
    connect(command(7), &QPushButton::clicked, this, &LcdPage::Command7_Click);
    connect(command(8), &QPushButton::clicked, this, &LcdPage::Command8_Click);
    connect(command(9), &QPushButton::clicked, this, &LcdPage::Command9_Click);
    connect(command(10), &QPushButton::clicked, this, &LcdPage::Command10_Click);
}

bool LcdPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_labels[2] && event->type() == QEvent::MouseButtonRelease) {
        QString address = m_labels[2]->text();
        if (!address.contains(QLatin1String("://")))
            address.prepend(QLatin1String("https://"));
        // Busy pointer while the desktop starts its browser; failures are ignored.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QDesktopServices::openUrl(QUrl(address));
        QGuiApplication::restoreOverrideCursor();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QPushButton *LcdPage::addButton(int number, const QString &caption, int x, int y)
{
    return addCommand(number, caption, QRect(x, y, 129, 25));
}

void LcdPage::applyTexts()
{
    applyCommandTexts();
    m_frame1->setTitle(m_shell.Text_load(10038));
    m_frame2->setTitle(m_shell.Text_load(10039));
    for (int l = 4; l <= 7; ++l)
        m_labels[l]->setText(m_shell.Text_load(10040 + l));
    placeOptionRow(m_option1, m_labels[4], m_labels[5]);
    placeOptionRow(m_option2, m_labels[6], m_labels[7]);
}

void LcdPage::placeOptionRow(QRadioButton *const options[2], QLabel *first, QLabel *second)
{
    // Each word as wide as it is in the current language and font, the
    // second option after it with a gap ("schwarz" is wider than the 40
    // pixels the original layout gave it).
    constexpr int gap = 4;
    constexpr int optionWidth = 16;
    const int firstWidth = first->fontMetrics().horizontalAdvance(first->text()) + 2;
    first->setGeometry(options[0]->x() + optionWidth, first->y(), firstWidth, first->height());
    const int secondX = qMax(64, first->geometry().right() + 1 + gap);
    options[1]->move(secondX, options[1]->y());
    const int secondWidth = second->fontMetrics().horizontalAdvance(second->text()) + 2;
    second->setGeometry(secondX + optionWidth, second->y(), secondWidth, second->height());
    // The frame grows around a wider row, about its own middle, as far as
    // the button columns at either side allow (129 and 296).
    constexpr int frameX = 152;
    constexpr int frameWidth = 121;
    constexpr int widest = 160;
    QWidget *frame = second->parentWidget();
    const int width = qBound(frameWidth, second->geometry().right() + 1 + gap, widest);
    frame->setGeometry(frameX - (width - frameWidth) / 2, frame->y(), width, frame->height());
}

void LcdPage::setControlsEnabled(bool enabled)
{
    setCommandsEnabled(enabled);
    m_frame1->setEnabled(enabled);
    m_frame2->setEnabled(enabled);
    m_picture1->setEnabled(enabled);
}

void LcdPage::installDrops(const FileAction &, QSet<const QWidget *> &blockers)
{
    // Everything dropped on this page is an LCD logo, whatever it holds.
    const auto lcdLoad = [this](const QString &path) { LCD_load(path, false); };
    blockers.insert(m_labels[2]);
    DropRouter::install(this, lcdLoad, &blockers);
    for (int k = 1; k <= 10; ++k)
        DropRouter::install(command(k), lcdLoad);
    DropRouter::install(m_picture1, lcdLoad);
    DropRouter::install(m_frame1, lcdLoad);
    DropRouter::install(m_frame2, lcdLoad);
}

QLabel *LcdPage::label(int number) const
{
    const auto it = m_labels.find(number);
    return it == m_labels.end() ? nullptr : it->second;
}

void LcdPage::refresh()
{
    m_picture1->repaint();
}

bool LcdPage::LCD_load(const QString &path, bool skipRecent)
{
    const bool loaded = ::LCD_load(m_logo, m_shell, path, skipRecent);
    refresh();
    return loaded;
}

bool LcdPage::LCD_save(const QString &path) const
{
    return ::LCD_save(m_logo, path);
}

void LcdPage::LCD_invert()
{
    m_logo.invert();
    refresh();
}

void LcdPage::drawDot(int x, int y)
{
    m_logo.dot(x, y, m_option2[0]->isChecked(), m_penWidth);
    refresh();
}

void LcdPage::Command1_Click()
{
    const QString path = FileBox_open(m_shell.prompter(), nulFilter(QStringLiteral("Logo (*.*)"), QStringLiteral("*.*")),
                                      m_shell.dialogFolder(FileKind::Pictures));
    m_shell.rememberDialogFolder(FileKind::Pictures, path);
    if (!path.isEmpty())
        LCD_load(path, false);
}

void LcdPage::Command2_Click()
{
    LCD_invert();
}

void LcdPage::Command3_Click()
{
    m_logo.clear();
    refresh();
}

void LcdPage::Command4_Click()
{
    const QString path = FileBox_save(m_shell.prompter(), nulFilter(QStringLiteral("logo-lcd (RAW)"), QStringLiteral("*.*")),
                                      QString(), m_shell.dialogFolder(FileKind::Pictures));
    m_shell.rememberDialogFolder(FileKind::Pictures, path);
    if (path.isEmpty())
        return;
    QString reason;
    if (!::LCD_save(m_logo, path, &reason))
        reportSaveFailure(path, reason);
}

void LcdPage::Command5_Click()
{
    const QString path = FileBox_save(m_shell.prompter(),
                                      nulFilter(QStringLiteral("Windows Bitmap Logo (BMP)"), QStringLiteral("*.bmp")),
                                      QStringLiteral("bmp"), m_shell.dialogFolder(FileKind::Pictures));
    m_shell.rememberDialogFolder(FileKind::Pictures, path);
    if (path.isEmpty())
        return;
    QString reason;
    if (!LCD_saveBitmap(m_logo, path, &reason))
        reportSaveFailure(path, reason);
}

void LcdPage::Command9_Click()
{
    // The temporary file of the download does not enter the recent list.
    LCD_download(m_shell, [this](const QString &path) { return LCD_load(path, true); });
}

void LcdPage::Command10_Click()
{
    LCD_upload(m_shell, [this](const QString &path) { return LCD_save(path); });
}

void LcdPage::reportSaveFailure(const QString &path, const QString &reason)
{
    m_shell.showMessage(m_shell.Text_load(10500).arg(path, System_reason(reason, m_shell)), PromptIcon::Error);
}

void LcdPage::Command6_Click()
{
    m_logo.paintStatusBar();
    refresh();
}

void LcdPage::Command7_Click()
{
    m_logo.mirrorTopBottom();
    refresh();
}

void LcdPage::Command8_Click()
{
    m_logo.mirrorLeftRight();
    refresh();
}
