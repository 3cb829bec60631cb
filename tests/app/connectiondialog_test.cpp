/*
 * Tests the connection dialog bound to live settings, a fake pinger and a configuration file. Each
 * input mirrors one settings field in both directions, and the inputs cut or clean what they are
 * given. The fixture builds the settings first and hands them to the dialog and to the config
 * places. It gives the dialog a pinger it owns, while keeping a raw pointer to script answers. The
 * dialog's save and load requests are wired to the file, so the button cases can read back what
 * was written. Further cases cover layout, captions per language, deleting boxes through the
 * scripted prompter, ping messages, and the address control's text and typing.
 */
#include "app/connectiondialog.h"

#include "base/savedboxes.h"
#include "base/configfile.h"
#include "support/fakeconfigplaces.h"
#include "base/infilepasswordstore.h"
#include "support/fakeservices.h"
#include "support/testfiles.h"
#include "app/ipaddresscontrol.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records each address it is asked to ping and returns the one fixed answer, so a test can check
// both what the dialog pinged and which message followed.
class FakePinger : public Pinger
{
public:
    bool ping(const QString &address) override
    {
        asked << address;
        return answer;
    }
    QStringList asked;
    bool answer = false;
};

// The dialog wired to a configuration file the way the main window does it.
class ConnectionDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // In this fixture the file is written and read only through these two connections, so the
        // savedLine checks in ButtonsAndCloseBox see exactly what the dialog requested.
        QObject::connect(&form, &ConnectionDialog::saveRequested, [this] { config.saveConfig(places); });
        QObject::connect(&form, &ConnectionDialog::loadRequested, [this] { config.loadConfig(places); });
    }

    // EXPECT_NE records a failure but lets the test go on, so a missing child still comes back as
    // nullptr to the caller.
    template<class T>
    T *child(const char *name)
    {
        T *found = form.findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString savedLine(int line) const
    {
        return QString::fromUtf8(testfiles::read(config.path())).split(QStringLiteral("\r\n")).value(line - 1);
    }

    FakeServices shell;
    // The dialog takes ownership through the unique_ptr below; this raw pointer stays usable while
    // form lives and lets tests set answer and read asked.
    FakePinger *pinger = new FakePinger;
    // Members are built in declaration order, so settings exists before form and places are given
    // it.
    ConnectionSettings settings = ConnectionSettings::designedDefaults();
    ConnectionDialog form{settings, shell.transfers(), std::unique_ptr<Pinger>(pinger)};
    FakeConfigPlaces places{settings};
    ConfigFile config{shell.programDir(), QStringLiteral("Marlune"), std::make_unique<InFilePasswordStore>()};
};

TEST_F(ConnectionDialogTest, StartsHiddenWithTheDesignedDefaultsAndLimits)
{
    EXPECT_FALSE(form.isVisible());
    // Casting every integer from 0 to PathSettings3 treats the fields as numbered without gaps,
    // with PathSettings3 as the last.
    for (int i = 0; i <= int(ConnectionField::PathSettings3); ++i)
        EXPECT_EQ(settings.field(ConnectionField(i)), ConnectionSettings::designedDefault(ConnectionField(i))) << i;

    const struct
    {
        const char *name;
        int maxLength;
    } limits[] = {{"Text2", 20}, {"Text3", 20}, {"Text4", 50}, {"Text5", 50}, {"Text6", 32767}, {"Text7", 32767}};
    for (const auto &l : limits)
        EXPECT_EQ(child<QLineEdit>(l.name)->maxLength(), l.maxLength) << l.name;

    QLineEdit *password = child<QLineEdit>("Text3");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The hint is asked of the password widget's own style, so it reflects whatever style that
    // widget ends up with.
    EXPECT_EQ(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), u'*');
}

TEST_F(ConnectionDialogTest, EachFieldIsItsInput)
{
    const struct
    {
        ConnectionField field;
        const char *input;
        const char *value;
    } cases[] = {
        {ConnectionField::IP, "ccrpIPAddress1", "127.0.0.3"},
        {ConnectionField::UserID, "Text2", "user"},
        {ConnectionField::PW, "Text3", "secret"},
        {ConnectionField::Path, "Text4", "/boot/"},
        {ConnectionField::PathSettings1, "Text5", "/zapit/"},
        {ConnectionField::PathSettings2, "Text6", "/enigma/"},
        {ConnectionField::PathSettings3, "Text7", "/lcars/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        // QWidget plus the generic "text" property lets the IP control and the line edits share
        // one loop.
        QWidget *input = child<QWidget>(c.input);
        // Typed into the input: the transfers see it at once.
        input->setProperty("text", QString::fromUtf8(c.value));
        EXPECT_EQ(settings.field(c.field), QString::fromUtf8(c.value));
        // Clearing through the settings checks the other direction: the input must empty itself.
        settings.setField(c.field, QString());
        EXPECT_EQ(input->property("text").toString(), QString());
    }
}

TEST_F(ConnectionDialogTest, SettingsHoldWhatTheInputsTakeFromOutside)
{
    // Fifty characters is Text4's and Text5's maxLength, so fifty plus one more character must
    // come back as exactly fifty.
    const QString fifty(50, u'p');
    const struct
    {
        const char *name;
        ConnectionField field;
        const char *input;
        QString given;
        QString held;
    } cases[] = {
        {"a host name leaves the address empty", ConnectionField::IP, "ccrpIPAddress1", "box.local", ""},
        {"leading zeros go", ConnectionField::IP, "ccrpIPAddress1", "010.0.0.01", "10.0.0.1"},
        {"an octet over 255 stays empty", ConnectionField::IP, "ccrpIPAddress1", "10.0.300.1", "10.0..1"},
        {"the user id is cut at 20", ConnectionField::UserID, "Text2", QString(25, u'u'), QString(20, u'u')},
        {"the password is cut at 20", ConnectionField::PW, "Text3", QString(21, u'w'), QString(20, u'w')},
        {"a slash added to a full box path is cut", ConnectionField::Path, "Text4", fifty + u'/', fifty},
        {"the Neutrino path is cut at 50", ConnectionField::PathSettings1, "Text5", fifty + u'x', fifty},
        {"the Enigma path is not cut", ConnectionField::PathSettings2, "Text6", fifty + fifty, fifty + fifty},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set as the configuration file, the saved boxes and the transfers set it.
        settings.setField(c.field, c.given);
        EXPECT_EQ(settings.field(c.field), c.held);
        EXPECT_EQ(child<QWidget>(c.input)->property("text").toString(), c.held);

        // Settings without the dialog (the command line's) keep what they are given.
        ConnectionSettings unshown;
        unshown.setField(c.field, c.given);
        EXPECT_EQ(unshown.field(c.field), c.given);
    }

    auto *passive = child<QCheckBox>("chkPassive");
    // The checkbox follows the settings, and a click writes back, turning passive mode off again.
    settings.setPassiveMode(true);
    EXPECT_TRUE(passive->isChecked());
    passive->click();
    EXPECT_FALSE(settings.passiveMode());
}

TEST_F(ConnectionDialogTest, ButtonsAndCloseBox)
{
    enum Action { Save, Cancel, CloseBox };
    const struct
    {
        const char *name;
        bool configurationSaved;
        Action action;
        QString userIdAfter;
        QString savedUserIdAfter;   // line 3 of the file; "" when there is no file
    } cases[] = {
        {"abbrechen restores the saved user id", true, Cancel, "saved", "UserID=saved"},
        {"abbrechen without a configuration keeps the edit", false, Cancel, "edited", ""},
        {"close box keeps the edit in force", true, CloseBox, "edited", "UserID=saved"},
        {"speichern writes the edit", true, Save, "edited", "UserID=edited"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a UserID line saved by an earlier case would still be read by the next
        // one.
        QFile::remove(config.path());
        settings.setUserID(QStringLiteral("saved"));
        if (c.configurationSaved) {
            form.showFromMenu();
            child<QPushButton>("Command1")->click();
            EXPECT_FALSE(form.isVisible());
        }
        form.showFromMenu();
        ASSERT_TRUE(form.isVisible());
        child<QLineEdit>("Text2")->setText(QStringLiteral("edited"));

        switch (c.action) {
        case Save: child<QPushButton>("Command1")->click(); break;
        case Cancel: child<QPushButton>("Command2")->click(); break;
        // close() takes the window close-box path, which is neither button.
        case CloseBox: form.close(); break;
        }
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(settings.UserID(), c.userIdAfter);
        EXPECT_EQ(savedLine(3), c.savedUserIdAfter);
    }
}

TEST_F(ConnectionDialogTest, Layout)
{
    // The designed 297 x 329 and three rows below it: passive mode and Test
    // login, the box and a new one, deleting the box.
    EXPECT_EQ(form.size(), QSize(297, 407));
    const struct
    {
        const char *name;
        const char *parent;
        QRect place;
    } cases[] = {
        {"Frame1", "Form2", {8, 8, 281, 41}},
        {"ccrpIPAddress1", "Frame1", {8, 15, 225, 19}},
        {"Command3", "Frame1", {236, 16, 41, 17}},
        {"Frame3", "Form2", {152, 56, 137, 41}},
        {"Text3", "Frame3", {8, 16, 121, 19}},
        {"Text7", "Frame7", {8, 16, 265, 19}},
        {"Frame7", "Form2", {8, 248, 281, 41}},
        {"Command2", "Form2", {152, 296, 137, 25}},
        {"chkPassive", "Form2", {8, 331, 180, 20}},
        {"cmdTestLogin", "Form2", {190, 330, 99, 22}},
        {"cboBox", "Form2", {8, 356, 180, 22}},
        {"cmdNewBox", "Form2", {190, 356, 99, 22}},
        {"cmdDeleteBox", "Form2", {190, 382, 99, 22}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *widget = child<QWidget>(c.name);
        EXPECT_EQ(widget->geometry(), c.place);
        EXPECT_EQ(widget->parentWidget()->objectName(), QLatin1String(c.parent));
    }

    // No control covers another, and all lie within the dialog.
    const QList<QWidget *> controls = form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(controls[i]->objectName().toStdString());
        EXPECT_TRUE(form.rect().contains(controls[i]->geometry()));
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << qPrintable(controls[j]->objectName());
    }
    // Deleting the box: its caption fits with room for the frame in every
    // language.
    auto *deleteBox = child<QPushButton>("cmdDeleteBox");
    // These are the three language codes the Captions test also applies; each caption must fit the
    // 99-pixel width with 8 pixels spare.
    for (const int language : {0, 1000, 2000}) {
        SCOPED_TRACE(language);
        shell.language = language;
        form.applyTexts();
        EXPECT_LE(deleteBox->fontMetrics().horizontalAdvance(deleteBox->text()) + 8, deleteBox->width());
    }
}

// Deleting a box asks first (No by default), keeps the last box, and
// leaves the settings of another box in the fields.
TEST_F(ConnectionDialogTest, DeleteBox)
{
    QTemporaryDir dir;
    const QString boxFile = dir.filePath(SavedBoxes::fileName());
    // The factory returns no password store, so the book keeps only names and settings here.
    SavedBoxes book(boxFile, [](const QString &) { return std::unique_ptr<PasswordStore>(); });
    form.setSavedBoxes(&book);
    int changes = 0;
    QObject::connect(&form, &ConnectionDialog::boxChanged, [&changes] { ++changes; });
    auto *boxes = child<QComboBox>("cboBox");
    auto *remove = child<QPushButton>("cmdDeleteBox");
    EXPECT_FALSE(remove->isEnabled()) << "the only box";

    settings.setIP(QStringLiteral("10.0.0.1"));
    shell.prompts.answer(QStringLiteral("Kitchen"));
    child<QPushButton>("cmdNewBox")->click();
    settings.setIP(QStringLiteral("10.0.0.2"));
    ASSERT_EQ(boxes->count(), 2);
    EXPECT_TRUE(remove->isEnabled());
    // Clearing the record and the counter makes the delete question the only prompt and the only
    // change counted.
    shell.prompts.clear();
    changes = 0;

    // No: nothing changes.
    remove->click();
    ASSERT_EQ(shell.prompts.prompts().size(), 1u);
    const ScriptedPrompter::Prompt asked = shell.prompts.prompts().front();
    EXPECT_EQ(asked.kind, ScriptedPrompter::Kind::Question);
    EXPECT_TRUE(asked.defaultNo);
    // The expected question is catalogue text 10741 with %1 replaced by the current box name.
    EXPECT_EQ(asked.text, shell.catalogueText(10741).replace(QStringLiteral("%1"), QStringLiteral("Kitchen")));
    EXPECT_EQ(boxes->count(), 2);
    EXPECT_EQ(book.currentName(), QStringLiteral("Kitchen"));
    EXPECT_EQ(settings.IP(), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(changes, 0);

    // Yes: the other box takes its place, and the deleted one is gone for good.
    shell.prompts.clear();
    // Queuing true answers the delete question with Yes.
    shell.prompts.answer(true);
    remove->click();
    EXPECT_EQ(boxes->count(), 1);
    EXPECT_EQ(boxes->currentText(), SavedBoxes::firstName());
    EXPECT_EQ(book.currentName(), SavedBoxes::firstName());
    // The remaining box's own address returns to the fields, and boxChanged fires once.
    EXPECT_EQ(settings.IP(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(shell.prompts.messages().isEmpty());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(testfiles::read(boxFile).contains("Kitchen")) << testfiles::read(boxFile).constData();
    // A fresh SavedBoxes reading the same file shows that the deletion was written and not only
    // held in memory.
    EXPECT_EQ(SavedBoxes(boxFile, {}).names(), QStringList{SavedBoxes::firstName()});
}

// A boxes file that cannot be written: the new box holds for the run, and
// the dialog says that the list was not saved, with the reason.
TEST_F(ConnectionDialogTest, ABoxListThatCannotBeSavedIsSaid)
{
    QTemporaryDir dir;
    const QString boxFile = dir.filePath(SavedBoxes::fileName());
    // A directory at the file's path makes every write of the list fail.
    ASSERT_TRUE(QDir().mkpath(boxFile)); // a folder where the file belongs
    SavedBoxes book(boxFile, [](const QString &) { return std::unique_ptr<PasswordStore>(); });
    form.setSavedBoxes(&book);
    int changes = 0;
    QObject::connect(&form, &ConnectionDialog::boxChanged, [&changes] { ++changes; });
    shell.prompts.answer(QStringLiteral("Kitchen"));
    child<QPushButton>("cmdNewBox")->click();
    // The box still changes once and becomes current for the run, even though the list could not
    // be saved.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(book.currentName(), QStringLiteral("Kitchen"));
    ASSERT_EQ(shell.prompts.messages().size(), 1);
    const QString told = shell.prompts.messages().first();
    // section(..., 0, 0) keeps the catalogue text up to the first %1; the message must start with
    // it and be longer, so something is appended there.
    const QString head = shell.catalogueText(10781).section(QStringLiteral("%1"), 0, 0);
    EXPECT_TRUE(told.startsWith(head)) << qPrintable(told);
    EXPECT_GT(told.size(), head.size()) << "no reason given";
}

TEST_F(ConnectionDialogTest, Captions)
{
    // The -1 cases come first in the array and call no applyTexts, so they see the dialog's
    // captions as built; later cases switch languages, and the order matters.
    const int designed = -1;
    const struct
    {
        int language;
        const char *name;
        const char *caption;
    } cases[] = {
        {designed, "Form2", "FTP Einstellung"},
        {designed, "Frame4", "Pfad zur logo-lcd/logo-fb Datei"},
        {designed, "Command2", "abbrechen"},
        {0, "Form2", "FTP Einstellungen"},
        {1000, "Form2", "FTP Setup"},
        {1000, "Frame3", "Password"},
        {1000, "Frame7", "Path to lcars.dvb/transponders.dvb2 file (Lcars)"},
        {1000, "Command1", "Save"},
        {1000, "Command2", "Cancel"},
        {1000, "Command3", "PING"},
        {2000, "Frame1", "DBOX2 IP"},
        {2000, "Command1", "Zapisz"},
        {2000, "Command3", "PING"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + " " + c.name);
        if (c.language != designed) {
            shell.language = c.language;
            form.applyTexts();
        }
        // "Form2" names the dialog itself; a group box gives its title, a button its text, and
        // anything else its window title.
        QWidget *widget = QLatin1String(c.name) == QLatin1String("Form2") ? &form : child<QWidget>(c.name);
        QString caption = widget->windowTitle();
        if (auto *box = qobject_cast<QGroupBox *>(widget))
            caption = box->title();
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            caption = button->text();
        EXPECT_EQ(caption, QString::fromUtf8(c.caption));
    }
}

TEST_F(ConnectionDialogTest, PingMessage)
{
    const struct
    {
        bool answers;
        int language;
        const char *address;
        const char *message;
        PromptIcon icon;
    } cases[] = {
        {true, 1000, "127.0.0.1", "Ping to DBOX2 with IP 127.0.0.1 was successful.", PromptIcon::None},
        {false, 0, "127.0.0.2", "Ping an DBOX2 mit IP 127.0.0.2 ist fehlgeschlagen.", PromptIcon::Error},
        {false, 1000, "", "Ping to DBOX2 with IP  has failed.", PromptIcon::Error},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        shell.prompts.clear();
        pinger->asked.clear();
        pinger->answer = c.answers;
        shell.language = c.language;
        settings.setIP(QString::fromUtf8(c.address));
        // Focus is put on another input first, so the final check shows the ping moved it to
        // octet1.
        child<QLineEdit>("Text4")->setFocus();

        child<QPushButton>("Command3")->click();

        // Even the empty address is passed to the pinger as given.
        EXPECT_EQ(pinger->asked, QStringList(QString::fromUtf8(c.address)));
        ASSERT_EQ(shell.prompts.prompts().size(), 1u);
        const ScriptedPrompter::Prompt &shown = shell.prompts.prompts().front();
        EXPECT_EQ(shown.kind, ScriptedPrompter::Kind::Message);
        EXPECT_EQ(shown.title, QStringLiteral("Marlune"));
        EXPECT_EQ(shown.text, QString::fromUtf8(c.message));
        // Success shows no icon and failure shows the error icon; with the empty address, the
        // message keeps two spaces where the address would go.
        EXPECT_EQ(shown.icon, c.icon);
        // The after-show step: ready to type a new address.
        EXPECT_EQ(form.focusWidget(), child<QWidget>("octet1"));
    }
}

TEST(IpAddressControlTest, TextProperty)
{
    const struct
    {
        const char *written;
        const char *read;
    } cases[] = {
        {"192.168.0.23", "192.168.0.23"},
        {"010.001.000.023", "10.1.0.23"},
        {"", ""},
        {"300.1.2.3", ".1.2.3"},
        {"1.2.3", "1.2.3."},
        {"1.2.3.4.5", "1.2.3.4"},
        {"a.b.c.d", ""},
    };
    IpAddressControl control(std::make_unique<FakePinger>());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        control.setText(QString::fromUtf8(c.written));
        EXPECT_EQ(control.text(), QString::fromUtf8(c.read));
        EXPECT_EQ(control.property("text").toString(), QString::fromUtf8(c.read));
    }
}

} // namespace

namespace {

TEST(IpAddressControlTest, TypingAnAddressOverAnyOldOneLeavesExactlyThatAddress)
{
    const struct
    {
        const char *before;
        const char *typed;
        const char *after;
    } cases[] = {
        {"10.20.30.40", "192.168.1.5", "192.168.1.5"},
        {"10.0.0.25", "127.0.0.1", "127.0.0.1"},
        {"", "127.0.0.1", "127.0.0.1"},
        {"1.2.3.4", "255.255.255.255", "255.255.255.255"},
        {"1.2.3.4", "10.100.1.200", "10.100.1.200"},
        {"1.2.3.4", "01.002.3.4", "1.2.3.4"},
    };
    IpAddressControl control(std::make_unique<FakePinger>());
    // Keys go to the real focus widget, so the control has to be shown and active before focus can
    // be checked.
    control.show();
    QApplication::setActiveWindow(&control);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&control));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        control.setText(QString::fromUtf8(c.before));
        // afterShow must put the focus on octet1 whatever address was there before; typing then
        // has to replace the old address rather than add to it.
        control.afterShow();
        QWidget *first = control.findChild<QWidget *>(QStringLiteral("octet1"));
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->hasFocus());
        // Each key goes where the focus is, as typing does.
        for (const QChar ch : QString::fromUtf8(c.typed))
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        EXPECT_EQ(control.text(), QString::fromUtf8(c.after));
    }
}

} // namespace
