/*
 * Builds the FTP settings dialog and keeps it in step with a ConnectionSettings object it edits by
 * reference. The constructor places the original controls through twips() and the later ones by
 * pixel, then attaches the dialog as the settings' editor. Every edit is passed back through
 * takeEdit or takePassiveEdit. Values the settings push in through showField and showPassiveMode
 * are shown with m_showing set, so they do not come back as edits. The box list works with
 * SavedBoxes: choosing, adding or deleting a box switches the settings and emits boxChanged. The
 * save and cancel buttons emit signals for the owner and hide the dialog.
 */
#include "app/connectiondialog.h"

#include "base/savedboxes.h"
#include "base/texts.h"
#include "app/ipaddresscontrol.h"
#include "box/transferframe.h"
#include "ui/twips.h"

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

// The password shows as "*", whatever the desktop style would draw.
class StarPasswordStyle : public QProxyStyle
{
public:
    // Only the password-character hint is replaced. Every other hint goes to the wrapped desktop
    // style, so the field still looks native.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Creates a captioned group box with an object name and a fixed place. The parent owns it.
QGroupBox *frame(QWidget *parent, const char *name, const QString &caption, QRect place)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(place);
    return box;
}

// A maxLength of 0 or less leaves QLineEdit's default limit. The Enigma and Lcars path fields use
// this, while the user ID and password are capped at 20 and the other two paths at 50.
QLineEdit *input(QGroupBox *frame, const char *name, int maxLength, QRect place)
{
    auto *edit = new QLineEdit(frame);
    edit->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setGeometry(place);
    return edit;
}

// Creates a named button at a fixed place and turns off auto-default.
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

// The settings are kept by reference and must outlive the dialog. transfers is copied into
// m_transfers, and the pinger, which may be null, passes to the address control.
ConnectionDialog::ConnectionDialog(ConnectionSettings &settings, const TransferContext &transfers,
                                   std::unique_ptr<Pinger> pinger, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_settings(settings), m_transfers(transfers)
{
    setObjectName(QStringLiteral("Form2"));
    // This German title stays only until applyTexts sets the catalogue text.
    setWindowTitle(QStringLiteral("FTP Einstellung"));
    // The designed window is 4470 x 4935 twips outside; this client area
    // gives the controls the same 8-pixel margin on every side.
    // Below the designed window, two rows more: passive mode and Test
    // login, the box and a new one.
    setFixedSize(297, 329 + 78);

    m_addressFrame = frame(this, "Frame1", QStringLiteral("DBOX2 IP"), twips(120, 120, 4215, 615));
    // The control takes over the pinger. Its textChanged signal is connected below like the line
    // edits.
    m_address = new IpAddressControl(std::move(pinger), m_addressFrame);
    m_address->setObjectName(QStringLiteral("ccrpIPAddress1"));
    m_address->setGeometry(twips(120, 225, 3375, 285));
    m_pingButton = button(m_addressFrame, "Command3", QStringLiteral("PING"), twips(3540, 240, 615, 255));

    m_userFrame = frame(this, "Frame2", QStringLiteral("User ID"), twips(120, 840, 2055, 615));
    m_userEdit = input(m_userFrame, "Text2", 20, twips(120, 240, 1815, 285));
    m_passwordFrame = frame(this, "Frame3", QStringLiteral("Passwort"), twips(2280, 840, 2055, 615));
    m_passwordEdit = input(m_passwordFrame, "Text3", 20, twips(120, 240, 1815, 285));
    // Password mode hides the typed text. The proxy style below only decides which character
    // stands in for each letter.
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    // QWidget::setStyle does not take ownership of the style, so it is parented to the password
    // field and deleted with it.
    auto *stars = new StarPasswordStyle;
    stars->setParent(m_passwordEdit);
    m_passwordEdit->setStyle(stars);

    // The four path fields share one geometry relative to their own frames. Only the frames differ
    // in height.
    const QRect pathPlace = twips(120, 240, 3975, 285);
    m_boxPathFrame = frame(this, "Frame4", QStringLiteral("Pfad zur logo-lcd/logo-fb Datei"), twips(120, 1560, 4215, 615));
    m_boxPathEdit = input(m_boxPathFrame, "Text4", 50, pathPlace);
    m_neutrinoPathFrame = frame(this, "Frame5", QStringLiteral("Pfad zur services.xml/bouquets.xml Datei (Neutrino)"),
                   twips(120, 2280, 4215, 615));
    m_neutrinoPathEdit = input(m_neutrinoPathFrame, "Text5", 50, pathPlace);
    m_enigmaPathFrame = frame(this, "Frame6", QStringLiteral("Pfad zu services/bouquet Datei (Enigma)"),
                   twips(120, 3000, 4215, 615));
    m_enigmaPathEdit = input(m_enigmaPathFrame, "Text6", 0, pathPlace);
    m_lcarsPathFrame = frame(this, "Frame7", QStringLiteral("Pfad zu lcars.dvb/transponders.dvb2 Datei (Lcars)"),
                   twips(120, 3720, 4215, 615));
    m_lcarsPathEdit = input(m_lcarsPathFrame, "Text7", 0, pathPlace);

    m_saveButton = button(this, "Command1", QStringLiteral("speichern"), twips(120, 4440, 2055, 375));
    m_cancelButton = button(this, "Command2", QStringLiteral("abbrechen"), twips(2280, 4440, 2055, 375));
    // The controls from here on use plain pixel rectangles inside the 78 extra pixels below the
    // designed window.
    m_passive = new QCheckBox(this);
    m_passive->setObjectName(QStringLiteral("chkPassive"));
    m_passive->setGeometry(8, 331, 180, 20);
    // The test-login, new-box and delete-box buttons start without captions. applyTexts gives them
    // their catalogue texts.
    m_testLogin = button(this, "cmdTestLogin", QString(), QRect(190, 330, 99, 22));
    connect(m_testLogin, &QPushButton::clicked, this, &ConnectionDialog::testLogin);
    m_boxes = new QComboBox(this);
    m_boxes->setObjectName(QStringLiteral("cboBox"));
    m_boxes->setGeometry(8, 356, 180, 22);
    m_newBox = button(this, "cmdNewBox", QString(), QRect(190, 356, 99, 22));
    // activated fires only when the user picks an entry, not when showBoxes sets the current text.
    // Refilling the list therefore never starts a new switch.
    connect(m_boxes, &QComboBox::activated, this, &ConnectionDialog::chooseBox);
    m_deleteBox = button(this, "cmdDeleteBox", QString(), QRect(190, 382, 99, 22));
    // Delete stays off until showBoxes finds more than one saved box.
    m_deleteBox->setEnabled(false);
    connect(m_newBox, &QPushButton::clicked, this, &ConnectionDialog::newBox);
    connect(m_deleteBox, &QPushButton::clicked, this, &ConnectionDialog::deleteBox);
    connect(m_saveButton, &QPushButton::clicked, this, &ConnectionDialog::saveSettings);
    connect(m_cancelButton, &QPushButton::clicked, this, &ConnectionDialog::discardSettings);
    connect(m_pingButton, &QPushButton::clicked, this, &ConnectionDialog::pingBox);

    // From here the settings can push values into the fields through the ConnectionSettingsEditor
    // overrides.
    m_settings.attachEditor(this);
    // What the user types counts at once, as it did when the inputs were the store.
    for (int i = 0; i <= int(ConnectionField::PathSettings3); ++i) {
        // The cast assumes every value from 0 to PathSettings3 is a ConnectionField, so IP and all
        // six text fields each get one handler.
        const auto which = ConnectionField(i);
        // The handler reads the control's current text rather than the signal's argument, so the
        // IP control and the line edits share one path. While m_showing is set, nothing is taken.
        const auto typed = [this, which] {
            if (!m_showing)
                m_settings.takeEdit(which, fieldText(which));
        };
        // IP is the one field that is not a QLineEdit; textOf returns null for it.
        if (which == ConnectionField::IP)
            connect(m_address, &IpAddressControl::textChanged, this, typed);
        else
            connect(textOf(which), &QLineEdit::textChanged, this, typed);
    }
    // The checkbox follows the same rule as the text fields: a change made by showPassiveMode is
    // not sent back.
    connect(m_passive, &QCheckBox::toggled, this, [this](bool passive) {
        if (!m_showing)
            m_settings.takePassiveEdit(passive);
    });

    // Without a parent the dialog keeps the default icon.
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    // Centred on the screen once; after that it reappears where the user left it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

ConnectionDialog::~ConnectionDialog() = default;

// Maps a field to its line edit. It returns null for IP, so callers must deal with IP first, as
// fieldText and showField do.
QLineEdit *ConnectionDialog::textOf(ConnectionField which) const
{
    switch (which) {
    case ConnectionField::UserID: return m_userEdit;
    case ConnectionField::PW: return m_passwordEdit;
    case ConnectionField::Path: return m_boxPathEdit;
    case ConnectionField::PathSettings1: return m_neutrinoPathEdit;
    case ConnectionField::PathSettings2: return m_enigmaPathEdit;
    case ConnectionField::PathSettings3: return m_lcarsPathEdit;
    case ConnectionField::IP: break;
    }
    return nullptr;
}

QString ConnectionDialog::fieldText(ConnectionField which) const
{
    if (which == ConnectionField::IP)
        return m_address->text();
    return textOf(which)->text();
}

// std::exchange saves the earlier flag, so a nested call leaves m_showing as it found it. The text
// returned is what the control kept, not the value given. A 25-character user ID is cut by the
// field's maxLength of 20, and the 20 characters come back.
QString ConnectionDialog::showField(ConnectionField which, const QString &value)
{
    const bool wasShowing = std::exchange(m_showing, true);
    if (which == ConnectionField::IP)
        m_address->setText(value);
    else
        textOf(which)->setText(value);
    m_showing = wasShowing;
    return fieldText(which);
}

// Uses the same guard as showField, so the toggled handler does not pass the value back.
void ConnectionDialog::showPassiveMode(bool passive)
{
    const bool wasShowing = std::exchange(m_showing, true);
    m_passive->setChecked(passive);
    m_showing = wasShowing;
}

// Sets every caption from the text catalogue. The ping button is left out and keeps "PING".
void ConnectionDialog::applyTexts()
{
    m_passive->setText(m_transfers.texts.catalogueText(10684));
    m_passive->setToolTip(m_transfers.texts.catalogueText(10684));
    m_testLogin->setText(m_transfers.texts.catalogueText(10685));
    m_newBox->setText(m_transfers.texts.catalogueText(10692));
    m_deleteBox->setText(m_transfers.texts.catalogueText(10740));
    setWindowTitle(m_transfers.texts.catalogueText(10004));
    // Each frame is paired with its catalogue text id, so all seven titles are set in one loop.
    const std::pair<QGroupBox *, int> frames[] = {{m_addressFrame, 10048}, {m_userFrame, 10049}, {m_passwordFrame, 10050},
                                                  {m_boxPathFrame, 10051}, {m_neutrinoPathFrame, 10052}, {m_enigmaPathFrame, 10053},
                                                  {m_lcarsPathFrame, 10054}};
    for (const auto &[frame, textId] : frames)
        frame->setTitle(m_transfers.texts.catalogueText(textId));
    m_saveButton->setText(m_transfers.texts.catalogueText(10055));
    m_cancelButton->setText(m_transfers.texts.catalogueText(10056));
}

// show() does not block, so the main window stays usable. raise and activateWindow bring an
// already open dialog to the front.
void ConnectionDialog::showFromMenu()
{
    show();
    raise();
    activateWindow();
    m_address->afterShow();
}

// The signal comes first, so the owner writes the configuration while the dialog is still visible.
void ConnectionDialog::saveSettings()
{
    emit saveRequested();
    hide();
}

// The owner reloads the stored configuration, which undoes what was typed, because every edit
// already went into the settings.
void ConnectionDialog::discardSettings()
{
    emit loadRequested();
    hide();
}

// The book is not owned. With null the list stays empty and delete stays off.
void ConnectionDialog::setSavedBoxes(SavedBoxes *book)
{
    m_book = book;
    showBoxes();
}

void ConnectionDialog::showBoxes()
{
    // The list is rebuilt from the book each time, so it always shows the book's names and current
    // box after any change.
    m_boxes->clear();
    // The last box stays: the settings always belong to one.
    m_deleteBox->setEnabled(m_book && m_book->names().size() > 1);
    if (!m_book)
        return;
    m_boxes->addItems(m_book->names());
    m_boxes->setCurrentText(m_book->currentName());
}

// An index of -1 means no entry and is ignored. boxChanged is emitted only when switchTo reports
// success.
void ConnectionDialog::chooseBox(int index)
{
    if (!m_book || index < 0)
        return;
    if (m_book->switchTo(m_boxes->itemText(index), m_settings))
        emit boxChanged();
    // This runs even when the switch failed, because the book's file may have failed to save
    // either way. Afterwards the list is rebuilt to show the current box again.
    tellBoxesNotSaved();
    showBoxes();
}

// The book changed in memory but its file did not take it.
void ConnectionDialog::tellBoxesNotSaved()
{
    // The message is shown only when the book reports an error; %1 becomes that error text.
    if (m_book && !m_book->errorString().isEmpty())
        showMessage(m_transfers.prompter,
                    m_transfers.texts.catalogueText(10781).replace(QLatin1String("%1"), m_book->errorString()),
                    PromptIcon::Error);
}

// The typed name is trimmed, so a name of only spaces adds nothing. A refused add emits nothing
// but still rebuilds the list.
void ConnectionDialog::newBox()
{
    if (!m_book)
        return;
    const QString name =
        m_transfers.prompter.input(messageTitle(), m_transfers.texts.catalogueText(10691), QString()).trimmed();
    if (!name.isEmpty() && m_book->add(name, m_settings))
        emit boxChanged();
    tellBoxesNotSaved();
    showBoxes();
}

// Deletes the book's current box, which is the one the list shows, and never the last remaining
// one. The question defaults to No.
void ConnectionDialog::deleteBox()
{
    if (!m_book || m_book->names().size() < 2)
        return;
    // The list shows the current box; another takes its place before it goes.
    const QString name = m_book->currentName();
    const QString question = m_transfers.texts.catalogueText(10741).replace(QLatin1String("%1"), name);
    if (!m_transfers.prompter.questionDefaultNo(messageTitle(), question, PromptIcon::Question))
        return;
    // The replacement is the first other name in the book's order. With boxes A, B and C and B
    // current, A takes over before B is removed.
    QString next;
    for (const QString &other : m_book->names())
        if (other != name) {
            next = other;
            break;
        }
    // The switch comes before the removal, so the settings never belong to a box that is gone.
    if (m_book->switchTo(next, m_settings))
        emit boxChanged();
    tellBoxesNotSaved();
    // If the removal fails, the box stays in the book and an error message names it.
    if (!m_book->remove(name))
        showMessage(m_transfers.prompter, m_transfers.texts.catalogueText(10742).arg(name, m_book->errorString()),
                    PromptIcon::Error);
    showBoxes();
}

void ConnectionDialog::testLogin()
{
    runLoginTest(m_transfers);
}

// The ping blocks, so a wait cursor covers it and is restored before the result message appears.
void ConnectionDialog::pingBox()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool answered = m_address->ping();
    QGuiApplication::restoreOverrideCursor();

    // The text id depends on the answer, and %1 becomes the address shown. Only a missing answer
    // gets the error icon.
    QString text = m_transfers.texts.catalogueText(answered ? 10057 : 10058);
    text.replace(QLatin1String("%1"), m_address->text());
    showMessage(m_transfers.prompter, text, answered ? PromptIcon::None : PromptIcon::Error);
    m_address->afterShow();
}
