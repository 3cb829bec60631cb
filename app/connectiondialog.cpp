#include "app/connectiondialog.h"

#include "base/boxbook.h"
#include "base/texts.h"
#include "app/ipaddresscontrol.h"
#include "box/transferframe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

#include <utility>

namespace {

// The layout is drawn in twips, 15 to a pixel.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// The password shows as "*", whatever the desktop style would draw.
class StarPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QGroupBox *frame(QWidget *parent, const char *name, const QString &caption, QRect place)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(place);
    return box;
}

QLineEdit *input(QGroupBox *frame, const char *name, int maxLength, QRect place)
{
    auto *edit = new QLineEdit(frame);
    edit->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setGeometry(place);
    return edit;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, QRect place)
{
    auto *push = new QPushButton(caption, parent);
    push->setObjectName(QLatin1String(name));
    // Enter in a field must not save or cancel behind the user's back.
    push->setAutoDefault(false);
    push->setGeometry(place);
    return push;
}

} // namespace

Form2::Form2(const TransferContext &transfers, std::unique_ptr<Pinger> pinger, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_transfers(transfers)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("FTP Einstellung"));
    // The designed window is 4470 x 4935 twips outside; this client area
    // gives the controls the same 8-pixel margin on every side.
    // Below the designed window, two rows more: passive mode and Test
    // login, the box and a new one.
    setFixedSize(297, 329 + 78);

    m_frame1 = frame(this, "Frame1", QStringLiteral("DBOX2 IP"), twips(120, 120, 4215, 615));
    m_ccrpIPAddress1 = new IpAddressControl(std::move(pinger), m_frame1);
    m_ccrpIPAddress1->setObjectName(QStringLiteral("ccrpIPAddress1"));
    m_ccrpIPAddress1->setGeometry(twips(120, 225, 3375, 285));
    m_command3 = button(m_frame1, "Command3", QStringLiteral("PING"), twips(3540, 240, 615, 255));

    m_frame2 = frame(this, "Frame2", QStringLiteral("User ID"), twips(120, 840, 2055, 615));
    m_text2 = input(m_frame2, "Text2", 20, twips(120, 240, 1815, 285));
    m_frame3 = frame(this, "Frame3", QStringLiteral("Passwort"), twips(2280, 840, 2055, 615));
    m_text3 = input(m_frame3, "Text3", 20, twips(120, 240, 1815, 285));
    m_text3->setEchoMode(QLineEdit::Password);
    auto *stars = new StarPasswordStyle;
    stars->setParent(m_text3);
    m_text3->setStyle(stars);

    const QRect pathPlace = twips(120, 240, 3975, 285);
    m_frame4 = frame(this, "Frame4", QStringLiteral("Pfad zur logo-lcd/logo-fb Datei"), twips(120, 1560, 4215, 615));
    m_text4 = input(m_frame4, "Text4", 50, pathPlace);
    m_frame5 = frame(this, "Frame5", QStringLiteral("Pfad zur services.xml/bouquets.xml Datei (Neutrino)"),
                   twips(120, 2280, 4215, 615));
    m_text5 = input(m_frame5, "Text5", 50, pathPlace);
    m_frame6 = frame(this, "Frame6", QStringLiteral("Pfad zu services/bouquet Datei (Enigma)"),
                   twips(120, 3000, 4215, 615));
    m_text6 = input(m_frame6, "Text6", 0, pathPlace);
    m_frame7 = frame(this, "Frame7", QStringLiteral("Pfad zu lcars.dvb/transponders.dvb2 Datei (Lcars)"),
                   twips(120, 3720, 4215, 615));
    m_text7 = input(m_frame7, "Text7", 0, pathPlace);

    m_command1 = button(this, "Command1", QStringLiteral("speichern"), twips(120, 4440, 2055, 375));
    m_command2 = button(this, "Command2", QStringLiteral("abbrechen"), twips(2280, 4440, 2055, 375));
    m_passive = new QCheckBox(this);
    m_passive->setObjectName(QStringLiteral("chkPassive"));
    m_passive->setGeometry(8, 331, 180, 20);
    m_testLogin = button(this, "cmdTestLogin", QString(), QRect(190, 330, 99, 22));
    connect(m_testLogin, &QPushButton::clicked, this, &Form2::testLogin);
    m_boxes = new QComboBox(this);
    m_boxes->setObjectName(QStringLiteral("cboBox"));
    m_boxes->setGeometry(8, 356, 180, 22);
    m_newBox = button(this, "cmdNewBox", QString(), QRect(190, 356, 99, 22));
    connect(m_boxes, &QComboBox::activated, this, &Form2::chooseBox);
    m_deleteBox = button(this, "cmdDeleteBox", QString(), QRect(190, 382, 99, 22));
    m_deleteBox->setEnabled(false);
    connect(m_newBox, &QPushButton::clicked, this, &Form2::newBox);
    connect(m_deleteBox, &QPushButton::clicked, this, &Form2::deleteBox);
    connect(m_command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &Form2::Command2_Click);
    connect(m_command3, &QPushButton::clicked, this, &Form2::Command3_Click);

    for (int i = 0; i <= int(ConnectionField::PathSettings3); ++i)
        setField(ConnectionField(i), designedDefault(ConnectionField(i)));

    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    // Centred on the screen once; after that it reappears where the user left it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Form2::~Form2() = default;

QLineEdit *Form2::textOf(ConnectionField which) const
{
    switch (which) {
    case ConnectionField::UserID: return m_text2;
    case ConnectionField::PW: return m_text3;
    case ConnectionField::Path: return m_text4;
    case ConnectionField::PathSettings1: return m_text5;
    case ConnectionField::PathSettings2: return m_text6;
    case ConnectionField::PathSettings3: return m_text7;
    case ConnectionField::IP: break;
    }
    return nullptr;
}

QString Form2::field(ConnectionField which) const
{
    if (which == ConnectionField::IP)
        return m_ccrpIPAddress1->text();
    return textOf(which)->text();
}

void Form2::setField(ConnectionField which, const QString &value)
{
    if (which == ConnectionField::IP)
        m_ccrpIPAddress1->setText(value);
    else
        textOf(which)->setText(value);
}

bool Form2::passiveMode() const
{
    return m_passive->isChecked();
}

void Form2::setPassiveMode(bool passive)
{
    m_passive->setChecked(passive);
}

void Form2::applyTexts()
{
    m_passive->setText(m_transfers.texts.Text_load(10684));
    m_passive->setToolTip(m_transfers.texts.Text_load(10684));
    m_testLogin->setText(m_transfers.texts.Text_load(10685));
    m_newBox->setText(m_transfers.texts.Text_load(10692));
    m_deleteBox->setText(m_transfers.texts.Text_load(10740));
    setWindowTitle(m_transfers.texts.Text_load(10004));
    const std::pair<QGroupBox *, int> frames[] = {{m_frame1, 10048}, {m_frame2, 10049}, {m_frame3, 10050},
                                                  {m_frame4, 10051}, {m_frame5, 10052}, {m_frame6, 10053},
                                                  {m_frame7, 10054}};
    for (const auto &[frame, textId] : frames)
        frame->setTitle(m_transfers.texts.Text_load(textId));
    m_command1->setText(m_transfers.texts.Text_load(10055));
    m_command2->setText(m_transfers.texts.Text_load(10056));
}

void Form2::showFromMenu()
{
    show();
    raise();
    activateWindow();
    m_ccrpIPAddress1->afterShow();
}

void Form2::Command1_Click()
{
    emit saveRequested();
    hide();
}

void Form2::Command2_Click()
{
    emit loadRequested();
    hide();
}

void Form2::setBoxBook(BoxBook *book)
{
    m_book = book;
    showBoxes();
}

void Form2::showBoxes()
{
    m_boxes->clear();
    // The last box stays: the settings always belong to one.
    m_deleteBox->setEnabled(m_book && m_book->names().size() > 1);
    if (!m_book)
        return;
    m_boxes->addItems(m_book->names());
    m_boxes->setCurrentText(m_book->currentName());
}

void Form2::chooseBox(int index)
{
    if (!m_book || index < 0)
        return;
    if (m_book->switchTo(m_boxes->itemText(index), *this))
        emit boxChanged();
    showBoxes();
}

void Form2::newBox()
{
    if (!m_book)
        return;
    const QString name =
        m_transfers.prompter.input(messageTitle(), m_transfers.texts.Text_load(10691), QString()).trimmed();
    if (!name.isEmpty() && m_book->add(name, *this))
        emit boxChanged();
    showBoxes();
}

void Form2::deleteBox()
{
    if (!m_book || m_book->names().size() < 2)
        return;
    // The list shows the current box; another takes its place before it goes.
    const QString name = m_book->currentName();
    const QString question = m_transfers.texts.Text_load(10741).replace(QLatin1String("%1"), name);
    if (!m_transfers.prompter.questionDefaultNo(messageTitle(), question, PromptIcon::Question))
        return;
    QString next;
    for (const QString &other : m_book->names())
        if (other != name) {
            next = other;
            break;
        }
    if (m_book->switchTo(next, *this))
        emit boxChanged();
    if (!m_book->remove(name))
        showMessage(m_transfers.prompter, m_transfers.texts.Text_load(10742).arg(name, m_book->errorString()),
                    PromptIcon::Error);
    showBoxes();
}

void Form2::testLogin()
{
    Transfer_test_login(m_transfers);
}

void Form2::Command3_Click()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool answered = m_ccrpIPAddress1->ping();
    QGuiApplication::restoreOverrideCursor();

    QString text = m_transfers.texts.Text_load(answered ? 10057 : 10058);
    text.replace(QLatin1String("%1"), m_ccrpIPAddress1->text());
    showMessage(m_transfers.prompter, text, answered ? PromptIcon::None : PromptIcon::Error);
    m_ccrpIPAddress1->afterShow();
}
